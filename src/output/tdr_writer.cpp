#include "output/tdr_writer.h"

#include "base/text_sink.h"
#include "output/format_registry.h"

namespace tarvik {

void TdrWriter::start(std::string_view, const std::optional<std::string>& argument) {
  address_offset_ =
      argument ? static_cast<std::uint32_t>(parse_format_argument(*argument)) : 0x10000u;
  current_address_ = 0;
  address_pending_ = false;
  line_slots_left_ = no_line_yet;
}

void TdrWriter::move_to(std::int32_t address) {
  address_pending_ = true;
  current_address_ = static_cast<std::uint32_t>(address);
}

void TdrWriter::add_bytes(std::span<const std::uint8_t> bytes) {
  TextSink& sink = out();
  for (const std::uint8_t byte : bytes) {
    if (address_pending_) {
      // A new address ends the current line here, even one that is already complete: that
      // leaves an empty line between a full line and the next address's line.
      if (line_slots_left_ != no_line_yet) sink.put('\n');
      address_pending_ = false;
      line_slots_left_ = 15;
      write_line_head();
    } else if (line_slots_left_ == 15) {
      write_line_head();
    }
    const char field[] = {hex_digits_lower[byte >> 4], hex_digits_lower[byte & 0xFu], ' '};
    sink.write({field, sizeof field});
    if (line_slots_left_ == 0) {
      sink.put('\n');
      line_slots_left_ = 15;
    } else {
      // Bytes that arrive before any address never start a line and count down without end;
      // the count wraps rather than overflows.
      line_slots_left_ =
          static_cast<std::int32_t>(static_cast<std::uint32_t>(line_slots_left_) - 1u);
    }
    ++current_address_;
  }
}

void TdrWriter::finish() {
  if (line_slots_left_ != 15) out().put('\n');
}

void TdrWriter::write_line_head() {
  char text[8 + 2];
  char* end = format_hex(text, current_address_ + address_offset_, 6, false);
  *end++ = ':';
  *end++ = ' ';
  out().write({text, static_cast<std::size_t>(end - text)});
}

}  // namespace tarvik
