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

/// What every format's writer shares: the sink that it writes to, held from open to close.
/// A call before open or after close reaches no sink and does nothing; each format writes
/// only what its own four steps say.
class SinkWriter : public ObjectWriter {
 public:
  void open(TextSink& sink, std::string_view format_name,
            const std::optional<std::string>& argument) final {
    object_stream_ = &sink;
    start(format_name, argument);
  }
  void set_address(std::int32_t address) final {
    if (object_stream_ != nullptr) move_to(address);
  }
  void put_byte(std::int32_t value) final {
    if (object_stream_ != nullptr) add_byte(value);
  }
  void close() final {
    if (object_stream_ == nullptr) return;
    finish();
    // Detach, so that nothing more reaches a sink whose owner is about to close it.
    object_stream_ = nullptr;
  }

 protected:
  /// The sink, from open to close.
  TextSink& out() { return *object_stream_; }

 private:
  /// open: resets the format's state and writes any header.
  virtual void start(std::string_view format_name, const std::optional<std::string>& argument) = 0;
  /// set_address, while open.
  virtual void move_to(std::int32_t address) = 0;
  /// put_byte, while open.
  virtual void add_byte(std::int32_t value) = 0;
  /// close, while open: what is pending and the format's end.
  virtual void finish() = 0;

  TextSink* object_stream_ = nullptr;
};

}  // namespace tarvik
