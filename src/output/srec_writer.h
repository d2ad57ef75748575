#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "output/object_writer.h"

namespace tarvik {

/// Motorola S-records for srec2, srec3 and srec4: data records of up to 32 bytes with 16-, 24-
/// or 32-bit addresses, framed by a header and a terminator record. -A adds an address offset.
class SrecWriter final : public ObjectWriter {
 public:
  /// The fifth character of `format_name` (srec2, srec3, srec4) chooses the address width.
  void open(TextSink& sink, std::string_view format_name,
            const std::optional<std::string>& argument) override;
  void set_address(std::int32_t address) override;
  void put_byte(std::int32_t value) override;
  void close() override;

 private:
  /// Writes the pending bytes as one data record; `record_address` is left as it is.
  void srec_flush_record();

  TextSink* object_stream = nullptr;
  char srec_variant = '2';
  std::uint32_t address_offset = 0;
  std::array<std::uint8_t, 32> record_buffer{};
  int record_count = 0;
  std::uint32_t record_address = 0;
};

}  // namespace tarvik
