#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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

  /// put_byte as the assembler calls it for every byte: while the writer offers room, the byte
  /// is stored there without a call, and the writer lays the stored bytes out later, before
  /// anything else reaches it.
  void take_byte(std::int32_t value) {
    if (room_ != room_end_) {
      *room_++ = static_cast<std::uint8_t>(value);
    } else {
      put_byte(value);
    }
  }
  /// take_byte for each of `bytes`, in order; a run that fits the room is stored in one copy.
  void take_bytes(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
      const auto room = static_cast<std::size_t>(room_end_ - room_);
      if (room == 0) {
        put_byte(bytes.front());
        bytes = bytes.subspan(1);
        continue;
      }
      const std::size_t count = std::min(room, bytes.size());
      std::copy_n(bytes.begin(), count, room_);
      room_ += count;
      bytes = bytes.subspan(count);
    }
  }

 protected:
  /// Where take_byte stores the next bytes: from `begin` up to `end`; empty (the default) for a
  /// writer that sees every byte through put_byte.
  void offer_room(std::uint8_t* begin, std::uint8_t* end) {
    room_ = begin;
    room_end_ = end;
  }
  /// The position after the last byte that take_byte stored.
  std::uint8_t* room_filled_to() const { return room_; }

 private:
  std::uint8_t* room_ = nullptr;
  std::uint8_t* room_end_ = nullptr;
};

/// Adds `bytes` to a record of up to N bytes that holds `count` of them already, calling
/// `flush` each time the record is full; `flush` writes the record and empties it.
template <std::size_t N, class Flush>
void add_to_record(std::span<const std::uint8_t> bytes, std::array<std::uint8_t, N>& record,
                   int& count, Flush flush) {
  while (!bytes.empty()) {
    const std::size_t taken = std::min(N - static_cast<std::size_t>(count), bytes.size());
    std::copy_n(bytes.begin(), taken, record.begin() + count);
    count += static_cast<int>(taken);
    bytes = bytes.subspan(taken);
    if (static_cast<std::size_t>(count) == N) flush();
  }
}

/// What every format's writer shares: the sink that it writes to, held from open to close, and
/// the bytes that take_byte and put_byte store, which reach the format as runs of consecutive
/// addresses. A call before open or after close reaches no sink and does nothing; each format
/// writes only what its own four steps say.
class SinkWriter : public ObjectWriter {
 public:
  void open(TextSink& sink, std::string_view format_name,
            const std::optional<std::string>& argument) final {
    object_stream_ = &sink;
    start(format_name, argument);
    offer_room(pending_.data(), pending_.data() + pending_.size());
  }
  void set_address(std::int32_t address) final {
    if (object_stream_ == nullptr) return;
    pass_pending();
    move_to(address);
  }
  void put_byte(std::int32_t value) final {
    if (object_stream_ == nullptr) return;
    if (room_filled_to() == pending_.data() + pending_.size()) pass_pending();
    take_byte(value);
  }
  void close() final {
    if (object_stream_ == nullptr) return;
    pass_pending();
    finish();
    // Detach, so that nothing more reaches a sink whose owner is about to close it.
    offer_room(nullptr, nullptr);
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
  /// The bytes put since the last run, at consecutive addresses, while open.
  virtual void add_bytes(std::span<const std::uint8_t> bytes) = 0;
  /// close, while open: what is pending and the format's end.
  virtual void finish() = 0;

  /// Hands the stored bytes to the format and empties the room.
  void pass_pending() {
    std::uint8_t* const filled = room_filled_to();
    if (filled != pending_.data()) {
      add_bytes({pending_.data(), filled});
      offer_room(pending_.data(), pending_.data() + pending_.size());
    }
  }

  TextSink* object_stream_ = nullptr;
  std::array<std::uint8_t, 256> pending_{};
};

}  // namespace tarvik
