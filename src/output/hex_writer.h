#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "output/object_writer.h"

namespace tarvik {

/// Intel HEX: data records of up to 16 bytes with 16-bit addresses, then the end-of-file record.
class HexWriter final : public ObjectWriter {
 public:
  void open(TextSink& sink, std::string_view format_name,
            const std::optional<std::string>& argument) override;
  void set_address(std::int32_t address) override;
  void put_byte(std::int32_t value) override;
  void close() override;

 private:
  /// Writes the pending bytes as one data record and moves `record_address` past them.
  void hex_flush_record();

  TextSink* object_stream = nullptr;
  std::array<std::uint8_t, 16> record_buffer{};
  int record_count = 0;
  std::uint32_t record_address = 0;
};

}  // namespace tarvik
