#include "scan/lexer.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <new>
#include <string>

#include "driver/diagnostics.h"
#include "scan/keyword_table.h"
#include "scan/symbol_table.h"

namespace tarvik {

namespace {

// Character classes of the source language: ASCII only, so a byte above 127 is none of them.
constexpr bool is_digit(int c) {
  return c >= '0' && c <= '9';
}
constexpr bool is_letter(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
constexpr bool is_name_char(int c) {
  return is_letter(c) || is_digit(c) || c == '_';
}

// The value of a hexadecimal digit, or 16 for any other character.
constexpr unsigned digit_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return 16;
}

// A number runs over hexadecimal digits and the letters of the base prefixes and suffixes;
// b and d are hexadecimal digits already.
constexpr bool is_number_char(int c) {
  return digit_value(static_cast<char>(c)) < 16 || c == 'H' || c == 'h' || c == 'O' || c == 'o' ||
         c == 'X' || c == 'x';
}

// A message with a count, built in a fixed buffer so that it can be reported even when the
// heap is exhausted.
struct CountMessage {
  std::array<char, 64> buffer{};
  std::size_t length = 0;

  CountMessage(std::string_view before, std::size_t count, std::string_view after) {
    append(before);
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, count).ptr;
    append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    append(after);
  }
  void append(std::string_view text) {
    const std::size_t n = std::min(text.size(), buffer.size() - length);
    text.copy(buffer.data() + length, n);
    length += n;
  }
  std::string_view view() const { return {buffer.data(), length}; }
};

}  // namespace

Lexer::Lexer(std::string_view source, RunState& state, Diagnostics& diag, SymbolTable& symbols)
    : source_(source), state_(state), diag_(diag), symbols_(symbols) {}

void Lexer::rewind() {
  position_ = 0;
  line_length_ = 0;
  finished_length_ = 0;
  line_finished_ = false;
  newline_pending_ = false;
}

std::string_view Lexer::source_line() const {
  if (line_finished_) return {line_.data(), finished_length_};
  return {line_.data(), std::min(line_length_, capture_limit)};
}

int Lexer::read_char() {
  line_finished_ = false;
  if (position_ >= source_.size()) return -1;
  const auto c = static_cast<unsigned char>(source_[position_++]);
  if (line_length_ < capture_limit) line_[line_length_] = static_cast<char>(c);
  ++line_length_;
  return c;
}

// The source is in memory, so pushing back is stepping back over the character that
// read_char() returned last; the end of the input was never consumed and needs no step.
void Lexer::unread_char(int c) {
  if (c < 0 || position_ == 0) return;
  --position_;
  if (line_length_ > 0) --line_length_;
}

int Lexer::next_token() {
  if (newline_pending_) {
    newline_pending_ = false;
    // Wraps rather than overflows on a source of more than 2^31 lines.
    state_.line_number = static_cast<int>(static_cast<unsigned>(state_.line_number) + 1u);
  }
  int c = read_char();
  while (c == ' ' || c == '\t' || c == '\r') c = read_char();

  switch (c) {
    case -1:
      return end_of_input();
    case '\n':
      return finish_line();
    case ';':
      // The comment stays in the capture, so that the listing shows it.
      do {
        c = read_char();
      } while (c != '\n' && c >= 0);
      return c < 0 ? end_of_input() : finish_line();
    case '"':
      return scan_string();
    case '\'':
      return scan_char_constant();
    case '.': {
      // Only a digit right after the period selects a bit; P1.8 is a name, a period and 8.
      const int next = read_char();
      if (next >= '0' && next <= '7') {
        token_value_.number = next - '0';
        return TK_BITSEL;
      }
      unread_char(next);
      return '.';
    }
    default:
      if (is_digit(c)) return scan_number(c);
      if (is_letter(c) || c == '_') return scan_name(c);
      // Any other character, NUL and bytes above 127 included, is its own token; the parser
      // rejects those the grammar does not use.
      return c;
  }
}

int Lexer::finish_line() {
  const std::size_t held = std::min(line_length_, capture_limit);
  line_[held] = '\0';
  finished_length_ = held;
  token_value_.text = std::string_view(line_.data(), held);
  // The line number advances when the next token is asked for, so that the rules reduced on
  // this newline still report this line.
  newline_pending_ = true;
  line_length_ = 0;
  line_finished_ = true;
  return '\n';
}

int Lexer::end_of_input() {
  // A last line without a line feed is dropped here, so the next pass starts clean at line 1;
  // no newline can be pending, since next_token() took it up before reading.
  line_length_ = 0;
  line_finished_ = false;
  return TK_END_OF_INPUT;
}

SymbolEntry& Lexer::intern(std::string_view name) {
  try {
    return symbols_.intern_symbol(name);
  } catch (const std::bad_alloc&) {
    diag_.diag_fatal(CountMessage("Cannot allocate ", name.size() + 1, " bytes").view());
  }
}

int Lexer::scan_name(int first) {
  // Characters past the working text's limit are read and dropped: a long name is the same
  // symbol as its first 119 characters.
  std::size_t length = 0;
  int c = first;
  do {
    if (length < text_limit) text_[length++] = static_cast<char>(c);
    c = read_char();
  } while (is_name_char(c));
  unread_char(c);

  const std::string_view name(text_.data(), length);
  if (const KeywordEntry* keyword = find_keyword(name)) {
    token_value_.keyword = keyword;
    return keyword->token;
  }
  token_value_.symbol = &intern(name);
  return TK_IDENT;
}

int Lexer::scan_number(int first) {
  std::size_t length = 0;
  int c = first;
  do {
    if (length < text_limit) text_[length++] = static_cast<char>(c);
    c = read_char();
  } while (is_number_char(c));
  unread_char(c);

  // Every base that a prefix, a suffix or a leading zero names is noted; the first of
  // binary, hexadecimal, decimal, octal wins.
  bool binary = false;
  bool hexadecimal = false;
  bool decimal = false;
  bool octal = false;
  bool hex_prefix = false;
  if (length >= 2 && text_[0] == '0' && (text_[1] == 'x' || text_[1] == 'X')) {
    hexadecimal = hex_prefix = true;
    text_[1] = '0';
  } else if (length >= 2 && text_[0] == '0' && (text_[1] == 'b' || text_[1] == 'B')) {
    binary = true;
    text_[1] = '0';
  } else if (text_[0] == '0') {
    octal = true;
  }

  // One suffix at most; after 0x a final b or d is a hexadecimal digit.
  switch (text_[length - 1]) {
    case 'b':
    case 'B':
      if (!hex_prefix) {
        binary = true;
        --length;
      }
      break;
    case 'h':
    case 'H':
      hexadecimal = true;
      --length;
      break;
    case 'd':
    case 'D':
      if (!hex_prefix) {
        decimal = true;
        --length;
      }
      break;
    case 'o':
    case 'O':
      octal = true;
      --length;
      break;
    default:
      break;
  }

  unsigned base = 10;
  std::string_view invalid = "Invalid decimal digit: ";
  if (binary) {
    base = 2;
    invalid = "Invalid binary digit: ";
  } else if (hexadecimal) {
    base = 16;
    invalid = "Invalid hex digit: ";
  } else if (decimal) {
    base = 10;
  } else if (octal) {
    base = 8;
    invalid = "Invalid octal digit: ";
  }

  // 32-bit wrapping: digits past the top keep only the low 32 bits of the value.
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned digit = digit_value(text_[i]);
    if (digit >= base) {
      std::string message(invalid);
      message.push_back(text_[i]);
      diag_.diag_fatal(message);
    }
    value = value * base + digit;
  }
  token_value_.number = static_cast<std::int32_t>(value);
  return TK_NUMBER;
}

void Lexer::invalid_escape(int c) {
  std::string message = "Invalid escape character: \\";
  // At the end of the input there is no character to show.
  if (c >= 0) message.push_back(static_cast<char>(c));
  diag_.diag_fatal(message);
}

int Lexer::scan_char_constant() {
  // Whatever follows the quote is the value, a blank, a quote or a line feed included.
  int value = read_char();
  if (value == '\\') {
    const int escape = read_char();
    switch (escape) {
      case '\'':
        value = '\'';
        break;
      case '0':
      case 'o':
      case 'O':
        value = 0;
        break;
      case '\\':
        value = '\\';
        break;
      case 'b':
        value = '\b';
        break;
      case 'n':
        value = '\n';
        break;
      case 'r':
        value = '\r';
        break;
      case 't':
        value = '\t';
        break;
      default:
        invalid_escape(escape);
    }
  }
  if (read_char() != '\'') diag_.diag_fatal("Missing quote in character constant");
  token_value_.number = value;
  return TK_NUMBER;
}

int Lexer::scan_string() {
  std::size_t count = 0;   // characters after escapes, the limit's measure
  std::size_t length = 0;  // characters before the first NUL: the string's text
  bool cut = false;
  for (;;) {
    int c = read_char();
    if (c == '"') break;
    if (c == '\n' || c < 0) diag_.diag_fatal("String terminated improperly.");
    if (c == '\\') {
      const int escape = read_char();
      switch (escape) {
        case '"':
          c = '"';
          break;
        case '\\':
          c = '\\';
          break;
        case 'b':
          c = '\b';
          break;
        case 'n':
          c = '\n';
          break;
        case 'r':
          c = '\r';
          break;
        case 't':
          c = '\t';
          break;
        default:
          invalid_escape(escape);
      }
    }
    if (count == text_limit) {
      diag_.diag_fatal(
          CountMessage("String constant longer than ", text_limit + 1, " bytes").view());
    }
    ++count;
    // A NUL ends the text as a terminator would; what follows still counts toward the limit.
    if (c == 0) cut = true;
    if (!cut) text_[length++] = static_cast<char>(c);
  }

  // The first pass only counts the bytes; the second emits them.
  if (state_.current_pass == 0) {
    token_value_.number = static_cast<std::int32_t>(length);
  } else {
    text_[length] = '\0';
    token_value_.text = std::string_view(text_.data(), length);
  }
  return TK_STRING;
}

}  // namespace tarvik
