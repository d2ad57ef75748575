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

void HexWriter::add_byte(std::int32_t value) {
  record_buffer_[static_cast<std::size_t>(record_count_++)] = static_cast<std::uint8_t>(value);
  if (record_count_ == 16) hex_flush_record();
}

void HexWriter::finish() {
  if (record_count_ > 0) hex_flush_record();
  out().write(":00000001FF\n");
}

void HexWriter::hex_flush_record() {
  const auto count = static_cast<std::uint32_t>(record_count_);
  // The record is laid out here and handed to the sink in one write: ':', the count, an
  // address of up to eight digits, the type, the data, the checksum and the line feed.
  char text[1 + 2 + 8 + 2 + 2 * 16 + 2 + 1];
  char* end = text;
  const auto two_digits = [&end](std::uint32_t value) {
    end = put_hex_pair(end, static_cast<std::uint8_t>(value));
  };
  *end++ = ':';
  two_digits(count);
  // The address field shows the whole value, as "%04X" would; the checksum takes only its
  // low 16 bits, which is all an Intel HEX data record can carry.
  end = format_hex(end, record_address_, 4, true);
  two_digits(0);
  std::uint32_t sum = count + ((record_address_ >> 8) & 0xFFu) + (record_address_ & 0xFFu);
  for (int i = 0; i < record_count_; ++i) {
    const std::uint8_t data = record_buffer_[static_cast<std::size_t>(i)];
    two_digits(data);
    sum += data;
  }
  two_digits((0u - sum) & 0xFFu);
  *end++ = '\n';
  out().write({text, static_cast<std::size_t>(end - text)});
  record_address_ += count;
  record_count_ = 0;
}

}  // namespace tarvik
