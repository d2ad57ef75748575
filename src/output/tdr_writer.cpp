#include "output/tdr_writer.h"

#include "base/text_sink.h"
#include "output/format_registry.h"

namespace tarvik {

void TdrWriter::open(TextSink& sink, std::string_view, const std::optional<std::string>& argument) {
  object_stream = &sink;
  address_offset =
      argument ? static_cast<std::uint32_t>(parse_format_argument(*argument)) : 0x10000u;
  current_address = 0;
  address_pending = false;
  line_slots_left = no_line_yet;
}

void TdrWriter::set_address(std::int32_t address) {
  if (object_stream == nullptr) return;
  address_pending = true;
  current_address = static_cast<std::uint32_t>(address);
}

void TdrWriter::put_byte(std::int32_t value) {
  if (object_stream == nullptr) return;
  TextSink& out = *object_stream;
  if (address_pending) {
    // A new address ends the current line here, even one that is already complete: that
    // leaves an empty line between a full line and the next address's line.
    if (line_slots_left != no_line_yet) out.put('\n');
    address_pending = false;
    line_slots_left = 15;
    write_line_head();
  } else if (line_slots_left == 15) {
    write_line_head();
  }
  const auto byte = static_cast<std::uint32_t>(value) & 0xFFu;
  const char field[] = {hex_digits_lower[byte >> 4], hex_digits_lower[byte & 0xFu], ' '};
  out.write({field, sizeof field});
  if (line_slots_left == 0) {
    out.put('\n');
    line_slots_left = 15;
  } else {
    // Bytes that arrive before any address never start a line and count down without end;
    // the count wraps rather than overflows.
    line_slots_left = static_cast<std::int32_t>(static_cast<std::uint32_t>(line_slots_left) - 1u);
  }
  ++current_address;
}

void TdrWriter::close() {
  if (object_stream == nullptr) return;
  if (line_slots_left != 15) object_stream->put('\n');
  // Detach, so that nothing more reaches a sink whose owner is about to close it.
  object_stream = nullptr;
}

void TdrWriter::write_line_head() {
  char text[8 + 2];
  char* end = format_hex(text, current_address + address_offset, 6, false);
  *end++ = ':';
  *end++ = ' ';
  object_stream->write({text, static_cast<std::size_t>(end - text)});
}

}  // namespace tarvik
