#include "output/byte_writer.h"

#include "output/text_sink.h"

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
  TextSink& out = *object_stream;
  out.put_hex(current_address, 4, false);
  out.write(": ");
  out.put_hex(static_cast<std::uint32_t>(value) & 0xFFu, 2, false);
  out.put('\n');
  ++current_address;
}

void ByteWriter::close() {
  object_stream = nullptr;
}

}  // namespace tarvik
