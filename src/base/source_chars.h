#pragma once

#include <string>
#include <string_view>

namespace tarvik {

// Character classes of the source language: ASCII only, so a byte above 127 (or a negative
// char) is none of them.
constexpr bool is_blank(int c) {
  return c == ' ' || c == '\t' || c == '\r';
}
constexpr bool is_digit(int c) {
  return c >= '0' && c <= '9';
}
/// The value of a hexadecimal digit in either case, or 16 for any other character.
constexpr unsigned hex_digit_value(int c) {
  if (is_digit(c)) return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return 16;
}
constexpr bool is_hex_digit(int c) {
  return hex_digit_value(c) < 16;
}
constexpr bool is_letter(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
constexpr bool is_name_start(int c) {
  return is_letter(c) || c == '_';
}
constexpr bool is_name_char(int c) {
  return is_name_start(c) || is_digit(c);
}

// Letter case is folded in ASCII only: names, keywords, suffixes and format names are
// matched without regard to it, and every other byte stays as it is.
constexpr char to_upper_ascii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}
constexpr char to_lower_ascii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}
inline std::string upper_ascii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = to_upper_ascii(c);
  return result;
}
inline std::string lower_ascii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = to_lower_ascii(c);
  return result;
}

}  // namespace tarvik
