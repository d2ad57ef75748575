#include "output/byte_writer.h"

#include "base/text_sink.h"

namespace tarvik {

void ByteWriter::open(TextSink& sink, std::string_view, const std::optional<std::string>&) {
  object_stream = &sink;
  current_address = 0;
}

void ByteWriter::set_address(std::int32_t address) {
  current_address = static_cast<std::uint32_t>(address);
}

void ByteWriter::put_byte(std::int32_t value) {
  if (object_stream == nullptr) return;
  // The line is laid out here and handed to the sink in one write.
  char text[8 + 2 + 2 + 1];
  char* end = format_hex(text, current_address, 4, false);
  *end++ = ':';
  *end++ = ' ';
  end = format_hex(end, static_cast<std::uint32_t>(value) & 0xFFu, 2, false);
  *end++ = '\n';
  object_stream->write({text, static_cast<std::size_t>(end - text)});
  ++current_address;
}

void ByteWriter::close() {
  object_stream = nullptr;
}

}  // namespace tarvik
