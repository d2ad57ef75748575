#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace tarvik {

/// Buffered text output. Without a file it keeps everything in memory (what tests and the
/// in-process assembler read back); with a file it writes the buffer out in large blocks.
/// Write failures are remembered, never thrown, so that the driver can report them at the end.
class TextSink {
 public:
  TextSink() = default;
  /// Writes to `file`; `close()` closes it when `owns_file` is set.
  TextSink(std::FILE* file, bool owns_file) : file_(file), owns_file_(owns_file) {}
  ~TextSink();
  TextSink(const TextSink&) = delete;
  TextSink& operator=(const TextSink&) = delete;

  void write(std::string_view text);
  void put(char c);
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
  const std::string& text() const { return buffer_; }

 private:
  std::FILE* file_ = nullptr;
  bool owns_file_ = false;
  bool closed_ = false;
  bool failed_ = false;
  std::string buffer_;
};

}  // namespace tarvik
