#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "output/object_writer.h"

namespace tarvik {

/// One line per byte: its address and its value. No header, no end, no offset.
class ByteWriter final : public ObjectWriter {
 public:
  void open(TextSink& sink, std::string_view format_name,
            const std::optional<std::string>& argument) override;
  void set_address(std::int32_t address) override;
  void put_byte(std::int32_t value) override;
  void close() override;

 private:
  TextSink* object_stream = nullptr;
  std::uint32_t current_address = 0;
};

}  // namespace tarvik
