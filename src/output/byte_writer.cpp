/*
 * Prints each byte as a line of text, numbered by a counter that move_to sets and add_bytes
 * advances.
 */
#include "output/byte_writer.h"

#include "base/text_sink.h"

namespace tarvik {

void ByteWriter::start(std::string_view, const std::optional<std::string>&) {
  current_address_ = 0;
}

void ByteWriter::move_to(std::int32_t address) {
  current_address_ = static_cast<std::uint32_t>(address);
}

void ByteWriter::add_bytes(std::span<const std::uint8_t> bytes) {
  // Byte 0x25 at address 0x10 becomes "0010: 25"; the room reserved allows for eight address
  // digits.
  for (const std::uint8_t byte : bytes) {
    // The line is laid out in the sink's room.
    char* end = format_hex(out().reserve(8 + 2 + 2 + 1), current_address_, 4, false);
    *end++ = ':';
    *end++ = ' ';
    end = format_hex(end, byte, 2, false);
    *end++ = '\n';
    out().commit(end);
    ++current_address_;
  }
}

void ByteWriter::finish() {}

}  // namespace tarvik
