#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "output/object_writer.h"

namespace tarvik {

/// Motorola S-records for srec2, srec3 and srec4: data records of up to 32 bytes with 16-, 24-
/// or 32-bit addresses, framed by a header and a terminator record. -A adds an address offset.
class SrecWriter final : public SinkWriter {
 private:
  /// The fifth character of `format_name` (srec2, srec3, srec4) chooses the address width.
  void start(std::string_view format_name, const std::optional<std::string>& argument) override;
  void move_to(std::int32_t address) override;
  void add_bytes(std::span<const std::uint8_t> bytes) override;
  void finish() override;
  /// Writes the pending bytes as one data record; `record_address_` is left as it is.
  void srec_flush_record();

  char srec_variant_ = '2';
  std::uint32_t address_offset_ = 0;
  std::array<std::uint8_t, 32> record_buffer_{};
  int record_count_ = 0;
  std::uint32_t record_address_ = 0;
};

}  // namespace tarvik
