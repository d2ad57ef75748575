#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "output/object_writer.h"

namespace tarvik {

/// A dump of 16 bytes a line in two groups of eight, followed by the bytes as characters. A
/// line starts at the first byte after an address change or after a full line.
class OdWriter final : public ObjectWriter {
 public:
  void open(TextSink& sink, std::string_view format_name,
            const std::optional<std::string>& argument) override;
  void set_address(std::int32_t address) override;
  void put_byte(std::int32_t value) override;
  void close() override;

 private:
  /// Writes the bytes of `line_buffer` as one line; nothing when there are none.
  void od_dump_line();

  TextSink* object_stream = nullptr;
  std::uint32_t current_address = 0;
  bool address_pending = false;
  std::array<std::uint8_t, 16> line_buffer{};
  int line_count = 0;
  std::uint32_t line_address = 0;
};

}  // namespace tarvik
