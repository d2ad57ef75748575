#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "output/object_writer.h"

namespace tarvik {

/// Intel HEX: data records of up to 16 bytes with 16-bit addresses, then the end-of-file record.
class HexWriter final : public SinkWriter {
 private:
  void start(std::string_view format_name, const std::optional<std::string>& argument) override;
  void move_to(std::int32_t address) override;
  void add_bytes(std::span<const std::uint8_t> bytes) override;
  void finish() override;
  /// Writes the pending bytes as one data record and moves `record_address_` past them.
  void hex_flush_record();

  std::array<std::uint8_t, 16> record_buffer_{};
  int record_count_ = 0;
  std::uint32_t record_address_ = 0;
};

}  // namespace tarvik
