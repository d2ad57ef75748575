#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

class TextSink;

/// One object file format. The assembler announces addresses and bytes; the writer lays them
/// out as text in its sink. Only the low 8 bits of a byte value count.
class ObjectWriter {
 public:
  virtual ~ObjectWriter() = default;
  /// Prepares the writer's state and writes any header. `format_name` is the name given
  /// with -F (empty when none), `argument` the text given with -A.
  virtual void open(TextSink& sink, std::string_view format_name,
                    const std::optional<std::string>& argument) = 0;
  /// The next byte belongs at `address`.
  virtual void set_address(std::int32_t address) = 0;
  /// Adds one byte at the current address, which then advances by one.
  virtual void put_byte(std::int32_t value) = 0;
  /// Writes what is pending and the format's end. The sink itself is closed by its owner.
  virtual void close() = 0;
};

}  // namespace tarvik
