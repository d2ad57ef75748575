#include "output/od_writer.h"

#include "output/text_sink.h"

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
  TextSink& out = *object_stream;
  out.put_hex(line_address, 4, false);
  out.write(": ");
  for (int position = 0; position < 16; ++position) {
    if (position == 8) out.write("- ");
    if (position < line_count) {
      out.put_hex(line_buffer[static_cast<std::size_t>(position)], 2, false);
      out.put(' ');
    } else {
      out.write("   ");
    }
  }
  out.write("   ");
  // The character column is as long as the line: a short line is not padded.
  for (int position = 0; position < line_count; ++position) {
    const std::uint8_t byte = line_buffer[static_cast<std::size_t>(position)];
    out.put(byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.');
  }
  out.put('\n');
}

}  // namespace tarvik
