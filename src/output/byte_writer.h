#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "output/object_writer.h"

namespace tarvik {

/// One line per byte: its address and its value. No header, no end, no offset.
class ByteWriter final : public SinkWriter {
 private:
  void start(std::string_view format_name, const std::optional<std::string>& argument) override;
  void move_to(std::int32_t address) override;
  void add_bytes(std::span<const std::uint8_t> bytes) override;
  void finish() override;
  std::uint32_t current_address_ = 0;
};

}  // namespace tarvik
