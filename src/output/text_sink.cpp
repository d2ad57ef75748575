/*
 * Gathers text in a string and, when a file is attached, passes it on once 64 KiB have built up,
 * on request, or at closing. Errors along the way set one sticky flag, which closing reports.
 */
#include "output/text_sink.h"

namespace tarvik {

namespace {
constexpr std::size_t flush_threshold = 1 << 16;
}

TextSink::~TextSink() {
  close();
}

void TextSink::write(std::string_view text) {
  buffer_.append(text);
  if (file_ != nullptr && buffer_.size() >= flush_threshold) flush();
}

void TextSink::put(char c) {
  buffer_.push_back(c);
  if (file_ != nullptr && buffer_.size() >= flush_threshold) flush();
}

void TextSink::put_hex(std::uint32_t value, int digits, bool upper_case) {
  const char* alphabet = upper_case ? "0123456789ABCDEF" : "0123456789abcdef";
  // Eight digits hold any 32-bit value; they are stored lowest first and put out in reverse.
  char text[8];
  int length = 0;
  do {
    text[length++] = alphabet[value & 0xF];
    value >>= 4;
  } while (value != 0);
  // For 0x1F with four digits, length is 2, so two zeros precede "1F".
  for (int i = length; i < digits; ++i) put('0');
  while (length > 0) put(text[--length]);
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

void TextSink::flush() {
  if (file_ == nullptr || buffer_.empty()) return;
  // After a short write the buffer is still cleared, so the text is not retried.
  if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) failed_ = true;
  buffer_.clear();
}

bool TextSink::close() {
  // A repeated call, such as the destructor's after an explicit close, only returns the earlier
  // result.
  if (closed_) return !failed_;
  closed_ = true;
  if (file_ == nullptr) return !failed_;
  flush();
  if (std::fflush(file_) != 0) failed_ = true;
  if (std::ferror(file_)) failed_ = true;
  if (owns_file_ && std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace tarvik
