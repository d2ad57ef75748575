#include "output/hex_writer.h"

#include "base/text_sink.h"

namespace tarvik {

void HexWriter::start(std::string_view, const std::optional<std::string>&) {
  record_count_ = 0;
  record_address_ = 0;
}

void HexWriter::move_to(std::int32_t address) {
  if (record_count_ > 0) hex_flush_record();
  record_address_ = static_cast<std::uint32_t>(address);
}

void HexWriter::add_bytes(std::span<const std::uint8_t> bytes) {
  add_to_record(bytes, record_buffer_, record_count_, [this] { hex_flush_record(); });
}

void HexWriter::finish() {
  if (record_count_ > 0) hex_flush_record();
  out().write(":00000001FF\n");
}

void HexWriter::hex_flush_record() {
  const auto count = static_cast<std::uint32_t>(record_count_);
  // The record is laid out in the sink's room: ':', the count, an address of up to eight
  // digits, the type, the data, the checksum and the line feed.
  char* const text = out().reserve(1 + 2 + 8 + 2 + 2 * 16 + 2 + 1);
  char* end = text;
  *end++ = ':';
  end = put_hex_pair(end, static_cast<std::uint8_t>(count));
  // The address field shows the whole value, as "%04X" would; the checksum takes only its
  // low 16 bits, which is all an Intel HEX data record can carry.
  end = format_hex(end, record_address_, 4, true);
  end = put_hex_pair(end, 0);
  std::uint32_t sum = count + ((record_address_ >> 8) & 0xFFu) + (record_address_ & 0xFFu);
  end = count == record_buffer_.size()
            ? put_hex_pairs(end, std::span<const std::uint8_t, 16>(record_buffer_), sum)
            : put_hex_pairs(end, std::span<const std::uint8_t>(record_buffer_.data(), count), sum);
  end = put_hex_pair(end, static_cast<std::uint8_t>(0u - sum));
  *end++ = '\n';
  out().commit(end);
  record_address_ += count;
  record_count_ = 0;
}

}  // namespace tarvik
