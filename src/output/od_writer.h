#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "output/object_writer.h"

namespace tarvik {

/// A dump of 16 bytes a line in two groups of eight, followed by the bytes as characters. A
/// line starts at the first byte after an address change or after a full line.
class OdWriter final : public SinkWriter {
 private:
  void start(std::string_view format_name, const std::optional<std::string>& argument) override;
  void move_to(std::int32_t address) override;
  void add_bytes(std::span<const std::uint8_t> bytes) override;
  void finish() override;
  /// Writes the bytes of `line_buffer_` as one line; nothing when there are none.
  void od_dump_line();

  std::uint32_t current_address_ = 0;
  bool address_pending_ = false;
  std::array<std::uint8_t, 16> line_buffer_{};
  int line_count_ = 0;
  std::uint32_t line_address_ = 0;
};

}  // namespace tarvik
