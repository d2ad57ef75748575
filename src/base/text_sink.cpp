#include "base/text_sink.h"

#include <algorithm>

namespace tarvik {

TextSink::TextSink(std::FILE* file, bool owns_file)
    : file_(file), flush_at_(file != nullptr ? flush_threshold : SIZE_MAX), owns_file_(owns_file) {
  // Capacity for a full block and a row or record past it, so that the buffer of a file sink
  // is never copied while it grows; it is filled (and cleared once) only as far as it is used.
  buffer_.reserve(flush_threshold + 256);
}

TextSink::~TextSink() {
  close();
}

void TextSink::put_hex(std::uint32_t value, int digits, bool upper_case) {
  // Zeros beyond the eight digits any value has come first.
  for (int i = 8; i < digits; ++i) put('0');
  char text[8];
  write({text, static_cast<std::size_t>(format_hex(text, value, digits, upper_case) - text)});
}

void TextSink::put_decimal(std::int32_t value) {
  // Work on the magnitude as unsigned so that INT32_MIN needs no special case.
  std::uint32_t magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) {
    put('-');
    magnitude = 0u - magnitude;
  }
  char text[10];
  int length = 0;
  do {
    text[length++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (length > 0) put(text[--length]);
}

void TextSink::make_room(std::size_t count) {
  // Doubling keeps a memory sink's growth linear in what it holds; a file sink's buffer stops
  // at its block and what a row adds past it.
  std::size_t size = std::max(buffer_.size() * 2, std::size_t{256});
  if (file_ != nullptr) size = std::min(size, flush_threshold + 256);
  buffer_.resize(std::max(size, size_ + count));
}

void TextSink::flush() {
  if (file_ == nullptr || size_ == 0) return;
  if (std::fwrite(buffer_.data(), 1, size_, file_) != size_) failed_ = true;
  size_ = 0;
}

bool TextSink::close() {
  if (closed_) return !failed_;
  closed_ = true;
  if (file_ == nullptr) return !failed_;
  flush();
  if (std::fflush(file_) != 0) failed_ = true;
  if (std::ferror(file_)) failed_ = true;
  if (owns_file_ && std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  flush_at_ = SIZE_MAX;
  return !failed_;
}

}  // namespace tarvik
