#pragma once

namespace tarvik {

// Character classes of the source language: ASCII only, so a byte above 127 (or a negative
// char) is none of them.
constexpr bool is_blank(int c) {
  return c == ' ' || c == '\t' || c == '\r';
}
constexpr bool is_digit(int c) {
  return c >= '0' && c <= '9';
}
constexpr bool is_hex_digit(int c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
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

}  // namespace tarvik
