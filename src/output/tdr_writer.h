#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "output/object_writer.h"

namespace tarvik {

/// A plain hexadecimal dump of up to 16 bytes a line, each line headed by its address plus an
/// offset: the -A value, or 0x10000 without -A.
class TdrWriter final : public SinkWriter {
 private:
  void start(std::string_view format_name, const std::optional<std::string>& argument) override;
  void move_to(std::int32_t address) override;
  void add_bytes(std::span<const std::uint8_t> bytes) override;
  void finish() override;
  /// `line_slots_left_` before the first line has begun; no line ever counts down to it.
  static constexpr std::int32_t no_line_yet = -666;

  void write_line_head();

  std::uint32_t address_offset_ = 0x10000;
  std::uint32_t current_address_ = 0;
  bool address_pending_ = false;
  /// 15 at the start of a line and after a complete one; counts down with each of a line's
  /// first fifteen bytes, so that the sixteenth, written at 0, ends the line.
  std::int32_t line_slots_left_ = no_line_yet;
};

}  // namespace tarvik
