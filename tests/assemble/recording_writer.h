#pragma once

// An object writer that keeps every byte with the address it lands at, for checks that compare
// what the assembler emitted with what an object file says.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "output/object_writer.h"

namespace tarvik::test {

/// Bytes with their addresses, in the order they were emitted.
using Placed = std::vector<std::pair<std::uint32_t, std::uint8_t>>;

/// Keeps every byte the assembler hands to its object writer, with the address it lands at.
class RecordingWriter final : public ObjectWriter {
 public:
  void open(TextSink&, std::string_view, const std::optional<std::string>&) override {}
  void set_address(std::int32_t address) override {
    address_ = static_cast<std::uint32_t>(address);
  }
  void put_byte(std::int32_t value) override {
    bytes.emplace_back(address_++, static_cast<std::uint8_t>(value & 0xFF));
  }
  void close() override {}

  Placed bytes;

 private:
  std::uint32_t address_ = 0;
};

}  // namespace tarvik::test
