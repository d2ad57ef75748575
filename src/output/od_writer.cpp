#include "output/od_writer.h"

#include "base/text_sink.h"

namespace tarvik {

void OdWriter::start(std::string_view, const std::optional<std::string>&) {
  current_address_ = 0;
  address_pending_ = false;
  line_count_ = 0;
  line_address_ = 0;
}

void OdWriter::move_to(std::int32_t address) {
  address_pending_ = true;
  current_address_ = static_cast<std::uint32_t>(address);
}

void OdWriter::add_bytes(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) {
    if (address_pending_ || line_count_ == 16) {
      od_dump_line();
      address_pending_ = false;
      line_count_ = 0;
      line_address_ = current_address_;
    }
    line_buffer_[static_cast<std::size_t>(line_count_++)] = byte;
    ++current_address_;
  }
}

void OdWriter::finish() {
  od_dump_line();
  line_count_ = 0;
}

void OdWriter::od_dump_line() {
  if (line_count_ == 0) return;
  // The line is laid out here and handed to the sink in one write: an address of up to eight
  // digits, sixteen byte fields with the "- " between the halves, the gap, the characters and
  // the line feed.
  char text[8 + 2 + 16 * 3 + 2 + 3 + 16 + 1];
  char* end = format_hex(text, line_address_, 4, false);
  *end++ = ':';
  *end++ = ' ';
  for (int position = 0; position < 16; ++position) {
    if (position == 8) {
      *end++ = '-';
      *end++ = ' ';
    }
    if (position < line_count_) {
      const std::uint8_t byte = line_buffer_[static_cast<std::size_t>(position)];
      *end++ = hex_digits_lower[byte >> 4];
      *end++ = hex_digits_lower[byte & 0xFu];
    } else {
      *end++ = ' ';
      *end++ = ' ';
    }
    *end++ = ' ';
  }
  for (int i = 0; i < 3; ++i) *end++ = ' ';
  // The character column is as long as the line: a short line is not padded.
  for (int position = 0; position < line_count_; ++position) {
    const std::uint8_t byte = line_buffer_[static_cast<std::size_t>(position)];
    *end++ = byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.';
  }
  *end++ = '\n';
  out().write({text, static_cast<std::size_t>(end - text)});
}

}  // namespace tarvik
