#include "output/od_writer.h"

#include "base/text_sink.h"

namespace tarvik {

void OdWriter::open(TextSink& sink, std::string_view, const std::optional<std::string>&) {
  object_stream = &sink;
  current_address = 0;
  address_pending = false;
  line_count = 0;
  line_address = 0;
}

void OdWriter::set_address(std::int32_t address) {
  if (object_stream == nullptr) return;
  address_pending = true;
  current_address = static_cast<std::uint32_t>(address);
}

void OdWriter::put_byte(std::int32_t value) {
  if (object_stream == nullptr) return;
  if (address_pending || line_count == 16) {
    od_dump_line();
    address_pending = false;
    line_count = 0;
    line_address = current_address;
  }
  line_buffer[static_cast<std::size_t>(line_count++)] = static_cast<std::uint8_t>(value);
  ++current_address;
}

void OdWriter::close() {
  if (object_stream == nullptr) return;
  od_dump_line();
  line_count = 0;
  // Detach, so that nothing more reaches a sink whose owner is about to close it.
  object_stream = nullptr;
}

void OdWriter::od_dump_line() {
  if (line_count == 0) return;
  // The line is laid out here and handed to the sink in one write: an address of up to eight
  // digits, sixteen byte fields with the "- " between the halves, the gap, the characters and
  // the line feed.
  char text[8 + 2 + 16 * 3 + 2 + 3 + 16 + 1];
  char* end = format_hex(text, line_address, 4, false);
  *end++ = ':';
  *end++ = ' ';
  for (int position = 0; position < 16; ++position) {
    if (position == 8) {
      *end++ = '-';
      *end++ = ' ';
    }
    if (position < line_count) {
      const std::uint8_t byte = line_buffer[static_cast<std::size_t>(position)];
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
  for (int position = 0; position < line_count; ++position) {
    const std::uint8_t byte = line_buffer[static_cast<std::size_t>(position)];
    *end++ = byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.';
  }
  *end++ = '\n';
  object_stream->write({text, static_cast<std::size_t>(end - text)});
}

}  // namespace tarvik
