#include "output/srec_writer.h"

#include "base/text_sink.h"
#include "output/format_registry.h"

namespace tarvik {

namespace {

/// How one variant lays out its data records and ends its file.
struct SrecLayout {
  char data_type;     ///< The digit after 'S' in a data record.
  int address_bytes;  ///< Width of the address field in bytes.
  std::string_view terminator;
};

constexpr SrecLayout srec_layouts[] = {
    {'1', 2, "S9030000FC\n"},
    {'2', 3, "S804000000FB\n"},
    {'3', 4, "S70500000000FA\n"},
};

/// srec3 and srec4 have their own layout; every other variant is laid out as srec2.
const SrecLayout& layout_of(char variant) {
  if (variant == '3') return srec_layouts[1];
  if (variant == '4') return srec_layouts[2];
  return srec_layouts[0];
}

}  // namespace

void SrecWriter::start(std::string_view format_name, const std::optional<std::string>& argument) {
  srec_variant_ = format_name.size() >= 5 ? format_name[4] : '2';
  address_offset_ = argument ? static_cast<std::uint32_t>(parse_format_argument(*argument)) : 0u;
  record_count_ = 0;
  record_address_ = 0;
  out().write("S0030000FC\n");
}

void SrecWriter::move_to(std::int32_t address) {
  if (record_count_ > 0) srec_flush_record();
  record_address_ = static_cast<std::uint32_t>(address) + address_offset_;
}

void SrecWriter::add_bytes(std::span<const std::uint8_t> bytes) {
  // A full record moves the next one's address past it.
  add_to_record(bytes, record_buffer_, record_count_, [this] {
    srec_flush_record();
    record_address_ += 32u;
  });
}

void SrecWriter::finish() {
  if (record_count_ != 0) srec_flush_record();
  out().write(layout_of(srec_variant_).terminator);
}

void SrecWriter::srec_flush_record() {
  const SrecLayout& layout = layout_of(srec_variant_);
  // The byte count covers the address, the data and the checksum.
  const auto byte_count = static_cast<std::uint32_t>(record_count_ + layout.address_bytes + 1);
  // The record is laid out in the sink's room.
  char* const text = out().reserve(2 + 2 + 2 * 4 + 2 * 32 + 2 + 1);
  char* end = text;
  *end++ = 'S';
  *end++ = layout.data_type;
  end = put_hex_pair(end, static_cast<std::uint8_t>(byte_count));
  std::uint32_t sum = byte_count;
  // The address field holds only as many bytes as the variant has: a larger sum of address and
  // offset is cut to them, in the field and in the checksum alike.
  for (int i = layout.address_bytes - 1; i >= 0; --i) {
    const auto address_byte = static_cast<std::uint8_t>(record_address_ >> (8 * i));
    end = put_hex_pair(end, address_byte);
    sum += address_byte;
  }
  const auto count = static_cast<std::size_t>(record_count_);
  end = count == record_buffer_.size()
            ? put_hex_pairs(end, std::span<const std::uint8_t, 32>(record_buffer_), sum)
            : put_hex_pairs(end, std::span<const std::uint8_t>(record_buffer_.data(), count), sum);
  end = put_hex_pair(end, static_cast<std::uint8_t>(~sum));
  *end++ = '\n';
  out().commit(end);
  record_count_ = 0;
}

}  // namespace tarvik
