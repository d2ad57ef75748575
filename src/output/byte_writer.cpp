#include "output/byte_writer.h"

#include "base/text_sink.h"

namespace tarvik {

void ByteWriter::start(std::string_view, const std::optional<std::string>&) {
  current_address_ = 0;
}

void ByteWriter::move_to(std::int32_t address) {
  current_address_ = static_cast<std::uint32_t>(address);
}

void ByteWriter::add_byte(std::int32_t value) {
  // The line is laid out here and handed to the sink in one write.
  char text[8 + 2 + 2 + 1];
  char* end = format_hex(text, current_address_, 4, false);
  *end++ = ':';
  *end++ = ' ';
  end = format_hex(end, static_cast<std::uint32_t>(value) & 0xFFu, 2, false);
  *end++ = '\n';
  out().write({text, static_cast<std::size_t>(end - text)});
  ++current_address_;
}

void ByteWriter::finish() {}

}  // namespace tarvik
