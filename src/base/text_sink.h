#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace tarvik {

/// Hexadecimal digits by value, for writers that lay out a line in a local buffer.
inline constexpr std::string_view hex_digits_upper = "0123456789ABCDEF";
inline constexpr std::string_view hex_digits_lower = "0123456789abcdef";

/// The two hexadecimal digits of every byte value, at twice the value: a byte is written with
/// one two-character copy instead of two lookups.
constexpr std::array<char, 512> hex_pairs(std::string_view digits) {
  std::array<char, 512> pairs{};
  for (std::size_t byte = 0; byte < 256; ++byte) {
    pairs[2 * byte] = digits[byte >> 4];
    pairs[2 * byte + 1] = digits[byte & 0xFu];
  }
  return pairs;
}
inline constexpr std::array<char, 512> hex_pairs_upper = hex_pairs(hex_digits_upper);
inline constexpr std::array<char, 512> hex_pairs_lower = hex_pairs(hex_digits_lower);

/// Writes the two upper-case hexadecimal digits of `byte` at `out`; returns the position after
/// them.
inline char* put_hex_pair(char* out, std::uint8_t byte) {
  std::memcpy(out, hex_pairs_upper.data() + 2 * std::size_t{byte}, 2);
  return out + 2;
}

/// Writes each of `bytes` as two upper-case hexadecimal digits at `out` and adds it to `sum`;
/// returns the position after them. A full record passes a span of fixed size, whose loop the
/// compiler unrolls.
template <std::size_t Extent>
char* put_hex_pairs(char* out, std::span<const std::uint8_t, Extent> bytes, std::uint32_t& sum) {
  for (const std::uint8_t byte : bytes) {
    out = put_hex_pair(out, byte);
    sum += byte;
  }
  return out;
}

/// Writes `value` in hexadecimal at `out` with at least `digits` digits, zero-padded, like
/// "%0*X"/"%0*x" with a width of at most 8; returns the position after the last digit.
/// `out` must have room for 8 characters.
inline char* format_hex(char* out, std::uint32_t value, int digits, bool upper_case) {
  const char* const pairs = upper_case ? hex_pairs_upper.data() : hex_pairs_lower.data();
  // The width asked for, or as many digits as the value has.
  const int needed = (std::bit_width(value) + 3) / 4;
  int length = digits < 1 ? 1 : digits > 8 ? 8 : digits;
  if (needed > length) length = needed;
  // Fill from the last digit, two at a time; once the value runs out the digits are zeros.
  int i = length;
  for (; i >= 2; i -= 2) {
    std::memcpy(out + i - 2, pairs + 2 * std::size_t{value & 0xFFu}, 2);
    value >>= 8;
  }
  if (i == 1) out[0] = pairs[2 * std::size_t{value & 0xFu} + 1];
  return out + length;
}

/// Buffered text output. Without a file it keeps everything in memory (what tests and the
/// in-process assembler read back); with a file it writes the buffer out in large blocks.
/// Write failures are remembered, never thrown, so that the driver can report them at the end.
///
/// A writer that lays out a line can do it in place: reserve() gives room at the end of the
/// text, and commit() takes the characters written there, so no row is built elsewhere and
/// copied in.
class TextSink {
 public:
  TextSink() = default;
  /// Writes to `file`; `close()` closes it when `owns_file` is set.
  TextSink(std::FILE* file, bool owns_file);
  ~TextSink();
  TextSink(const TextSink&) = delete;
  TextSink& operator=(const TextSink&) = delete;

  void write(std::string_view text) {
    if (text.empty()) return;
    char* out = reserve(text.size());
    std::memcpy(out, text.data(), text.size());
    commit(out + text.size());
  }
  void put(char c) {
    char* out = reserve(1);
    *out = c;
    commit(out + 1);
  }
  /// Room for `count` characters after the text: write there, then commit() the end. The room
  /// holds until the next call that writes.
  char* reserve(std::size_t count) {
    if (buffer_.size() - size_ < count) make_room(count);
    return buffer_.data() + size_;
  }
  /// Takes the characters written from the last reserve() up to `end`.
  void commit(const char* end) {
    size_ = static_cast<std::size_t>(end - buffer_.data());
    if (size_ >= flush_at_) flush();
  }
  /// Writes `value` in hexadecimal with at least `digits` digits, zero-padded, like "%0*X"/"%0*x".
  void put_hex(std::uint32_t value, int digits, bool upper_case);
  /// Writes `value` in decimal, like "%d".
  void put_decimal(std::int32_t value);

  /// Writes the buffered text to the file (no effect in memory).
  void flush();
  /// Flushes and, for an owned file, closes it. Returns false if any write or the close failed.
  bool close();
  bool failed() const { return failed_; }
  /// Everything written so far (memory sink), or what is not yet flushed (file sink).
  const std::string& text() const {
    // The buffer runs ahead of the text by the room made for writing; the room is made again
    // when more is written.
    buffer_.resize(size_);
    return buffer_;
  }

 private:
  /// A file sink writes its buffer out once it holds this much.
  static constexpr std::size_t flush_threshold = 1 << 16;

  /// Grows the buffer so that `count` characters fit after the text.
  void make_room(std::size_t count);

  std::FILE* file_ = nullptr;
  /// flush_threshold while there is a file to write to; a memory sink never flushes.
  std::size_t flush_at_ = SIZE_MAX;
  bool owns_file_ = false;
  bool closed_ = false;
  bool failed_ = false;
  /// The text is its first size_ characters; the rest is room to write in.
  mutable std::string buffer_;
  std::size_t size_ = 0;
};

}  // namespace tarvik
