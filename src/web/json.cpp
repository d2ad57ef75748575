/*
 * Reads JSON text into a tree of values and writes byte strings as JSON string literals. Reading
 * is a recursive descent over one cursor: a value's first character picks the routine, containers
 * call back for their elements, and the first failure unwinds the whole descent with its offset
 * and message. Both directions share the table of short escapes and the UTF-8 check, but treat bad
 * bytes differently: the reader refuses the text, while the writer puts in a replacement character
 * and goes on. Numbers are checked for form and kept as text, not converted.
 */
#include "web/json.h"

#include <array>
#include <utility>

#include "base/source_chars.h"
#include "base/text_sink.h"

namespace tarvik::web {
namespace {

/// The two-character escapes: the letter after the backslash and the character it stands for.
/// The writer uses all but the solidus, which needs no escape.
constexpr std::array<std::pair<char, char>, 8> short_escapes = {{
    {'"', '"'},
    {'\\', '\\'},
    {'/', '/'},
    {'b', '\b'},
    {'f', '\f'},
    {'n', '\n'},
    {'r', '\r'},
    {'t', '\t'},
}};

/// The character that "\\`letter`" stands for, or 0 when it is no short escape.
char escaped_character(char letter) {
  // No entry decodes to the zero character, so 0 is free to mean "not found".
  for (const auto& [name, character] : short_escapes) {
    if (name == letter) return character;
  }
  return 0;
}

/// The letter that escapes `c` in what the writer writes, or 0 when it has none.
char escape_letter(char c) {
  if (c == '/') return 0;
  for (const auto& [name, character] : short_escapes) {
    if (character == c) return name;
  }
  return 0;
}

}  // namespace

// A linear search: of members with the same name, which the parser keeps, the first one wins. The
// pointer leads into this object's own members, so it lasts only as long as they stay unchanged.
const JsonValue* JsonValue::find(std::string_view name) const {
  for (const auto& [key, value] : members) {
    if (key == name) return &value;
  }
  return nullptr;
}

// Length of the valid UTF-8 sequence at `at`, which must lie inside `bytes`, or 0 when there is
// none. In that case `invalid_length` says how many bytes to skip as one error: the lead and the
// continuation bytes that still fitted. For E2 82 41 that is 2, so the 41 is read again as a
// character of its own.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at,
                                 std::size_t& invalid_length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  invalid_length = 1;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // The range of the first continuation byte narrows for the leads that could otherwise
  // spell an overlong form, a surrogate or a code point above U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // C0 and C1 could only start overlong forms, and 80 to BF are continuation bytes, so they all
  // fall through to the refusal.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 80 80 would spell U+0000 in three bytes; with the lower bound at A0 the smallest code is
    // U+0800.
    if (lead == 0xE0) low = 0xA0;
    // ED A0 would begin the surrogates at U+D800, so 9F is the last byte allowed here.
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= bytes.size()) return 0;
    const unsigned char next = byte(at + i);
    if (next < low || next > high) return 0;
    // Only the first continuation byte has the narrowed range; later ones may be anything from 80
    // to BF.
    low = 0x80;
    high = 0xBF;
    invalid_length = i + 1;
  }
  return length;
}

// Appends to `out` without clearing it. Any input gives a valid literal, since each pass of the
// loop either copies checked characters or writes an escape, and moves `at` forward by at least
// one byte.
void append_json_string(std::string& out, std::string_view bytes) {
  out.push_back('"');
  std::size_t at = 0;
  while (at < bytes.size()) {
    const unsigned char c = static_cast<unsigned char>(bytes[at]);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      // Runs of plain ASCII are the common case: copy them in one go.
      std::size_t end = at + 1;
      while (end < bytes.size()) {
        const unsigned char d = static_cast<unsigned char>(bytes[end]);
        if (d < 0x20 || d >= 0x7F || d == '"' || d == '\\') break;
        ++end;
      }
      out.append(bytes.substr(at, end - at));
      at = end;
      continue;
    }
    if (const char letter = escape_letter(static_cast<char>(c)); letter != 0) {
      out.push_back('\\');
      out.push_back(letter);
      ++at;
      continue;
    }
    if (c < 0x20 || c == 0x7F) {
      out += "\\u00";
      out.push_back(hex_digits_lower[c >> 4]);
      out.push_back(hex_digits_lower[c & 0xF]);
      ++at;
      continue;
    }
    std::size_t invalid_length = 1;
    const std::size_t length = utf8_sequence_length(bytes, at, invalid_length);
    if (length == 0) {
      out += "\\ufffd";
      // The skipped bytes share one replacement character: a sequence cut off after E2 82 gives
      // one, not two.
      at += invalid_length;
      continue;
    }
    const std::string_view sequence = bytes.substr(at, length);
    // The line and paragraph separators end a line in some JavaScript readers.
    if (sequence == "\xE2\x80\xA8") {
      out += "\\u2028";
    } else if (sequence == "\xE2\x80\xA9") {
      out += "\\u2029";
    } else {
      out.append(sequence);
    }
    at += length;
  }
  out.push_back('"');
}

namespace {

// Holds the cursor `at_`, which never passes the end of the text. Parsing routines return false
// after a refusal, and their callers pass that on without touching the cursor. The text is only
// viewed, so it must outlive the parser, but the resulting strings are copies.
class Parser {
 public:
  Parser(std::string_view text, JsonError& error) : text_(text), error_(error) {}

  std::optional<JsonValue> document() {
    JsonValue value;
    skip_space();
    if (!parse_value(value, 0)) return std::nullopt;
    skip_space();
    if (at_ != text_.size()) return fail("unexpected text after the JSON value");
    return value;
  }

 private:
  // The offset recorded is where the cursor stands at the call, so a routine must place the cursor
  // on the offending character before it refuses.
  std::nullopt_t fail(std::string_view message) {
    if (!failed_) {
      error_.offset = at_;
      error_.message = std::string(message);
      failed_ = true;
    }
    return std::nullopt;
  }
  // The same failure in the form that the bool routines can return directly.
  bool refuse(std::string_view message) {
    fail(message);
    return false;
  }

  bool at_end() const { return at_ >= text_.size(); }
  // Must not be called at the end of the text; callers test at_end() first.
  char peek() const { return text_[at_]; }

  void skip_space() {
    while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) {
      ++at_;
    }
  }

  bool literal(std::string_view word) {
    // substr stops at the end of the text, so a cut-off "tru" simply compares unequal. For "truex"
    // the word is accepted and the caller refuses the x.
    if (text_.substr(at_, word.size()) != word) return refuse("invalid literal");
    at_ += word.size();
    return true;
  }

  ///  value ::= object | array | string | number | 'true' | 'false' | 'null'
  bool parse_value(JsonValue& value, int depth) {
    if (at_end()) return refuse("unexpected end of the JSON text");
    switch (peek()) {
      case '{':
        value.kind = JsonValue::Kind::object;
        return parse_object(value, depth + 1);
      case '[':
        value.kind = JsonValue::Kind::array;
        return parse_array(value, depth + 1);
      case '"':
        value.kind = JsonValue::Kind::string;
        return parse_string(value.text);
      case 't':
        value.kind = JsonValue::Kind::boolean;
        value.boolean = true;
        return literal("true");
      case 'f':
        value.kind = JsonValue::Kind::boolean;
        return literal("false");
      case 'n':
        value.kind = JsonValue::Kind::null;
        return literal("null");
      default:
        // Any other character lands here, so a stray one is reported by the number parser as an
        // invalid value.
        value.kind = JsonValue::Kind::number;
        return parse_number(value.text);
    }
  }

  /// The members of an object or the items of an array, up to `close`: `element` reads one.
  template <typename Element>
  bool parse_elements(char close, std::string_view expected, int depth, Element element) {
    // Bounds the recursion, and with it the stack, against input such as a long run of '['.
    // Exactly json_max_depth nested containers pass; siblings do not add up.
    if (depth > json_max_depth) return refuse("nested too deeply");
    ++at_;
    skip_space();
    if (!at_end() && peek() == close) {
      ++at_;
      return true;
    }
    for (;;) {
      skip_space();
      // After a comma an element is required, so "[1,]" fails here: the closing bracket is no
      // value.
      if (!element()) return false;
      skip_space();
      if (at_end()) return refuse("unexpected end of the JSON text");
      if (peek() == close) {
        ++at_;
        return true;
      }
      if (peek() != ',') return refuse(expected);
      ++at_;
    }
  }

  ///  object ::= '{' [ string ':' value { ',' string ':' value } ] '}'
  bool parse_object(JsonValue& value, int depth) {
    return parse_elements('}', "expected ',' or '}' in an object", depth, [&] {
      if (at_end() || peek() != '"') return refuse("expected a member name in quotes");
      std::string name;
      if (!parse_string(name)) return false;
      skip_space();
      if (at_end() || peek() != ':') return refuse("expected ':' after a member name");
      ++at_;
      skip_space();
      JsonValue member;
      // `depth` already includes this object, since parse_value raised it before the call.
      if (!parse_value(member, depth)) return false;
      value.members.push_back(JsonMember{std::move(name), std::move(member)});
      return true;
    });
  }

  ///  array ::= '[' [ value { ',' value } ] ']'
  bool parse_array(JsonValue& value, int depth) {
    return parse_elements(']', "expected ',' or ']' in an array", depth, [&] {
      JsonValue item;
      if (!parse_value(item, depth)) return false;
      value.items.push_back(std::move(item));
      return true;
    });
  }

  ///  number ::= [ '-' ] ( '0' | digit1-9 { digit } ) [ '.' digit { digit } ]
  ///             [ ( 'e' | 'E' ) [ '+' | '-' ] digit { digit } ]
  bool parse_number(std::string& out) {
    const std::size_t start = at_;
    const auto digits = [this] {
      const std::size_t from = at_;
      while (!at_end() && peek() >= '0' && peek() <= '9') ++at_;
      return at_ - from;
    };
    if (!at_end() && peek() == '-') ++at_;
    // Catches a lone '-' as well as characters that start no value.
    if (at_end() || peek() < '0' || peek() > '9') return refuse("invalid value");
    if (peek() == '0') {
      ++at_;
      // "0", "0.5" and "0e1" pass, while "01" is refused with the cursor on the 1.
      if (!at_end() && peek() >= '0' && peek() <= '9') return refuse("leading zero in a number");
    } else {
      digits();
    }
    if (!at_end() && peek() == '.') {
      ++at_;
      if (digits() == 0) return refuse("expected a digit after '.'");
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      ++at_;
      if (!at_end() && (peek() == '+' || peek() == '-')) ++at_;
      if (digits() == 0) return refuse("expected a digit in the exponent");
    }
    // The spelling is kept as it stands: "1.50e+3" stays just that, with no rounding or range
    // check here.
    out.assign(text_.substr(start, at_ - start));
    return true;
  }

  /// Four hexadecimal digits after "\u", or -1.
  long hex4() {
    // The cursor never exceeds the size, so the subtraction cannot wrap around. It moves only once
    // all four digits are good, which leaves a failure's offset at the first of them.
    if (text_.size() - at_ < 4) return -1;
    long value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_ + static_cast<std::size_t>(i)];
      const unsigned digit = hex_digit_value(c);
      if (digit >= 16) return -1;
      value = value * 16 + static_cast<long>(digit);
    }
    at_ += 4;
    return value;
  }

  // `code` must be at most 0x10FFFF and no surrogate, which parse_string ensures. U+20AC takes the
  // three-byte branch and becomes E2 82 AC.
  static void append_utf8(std::string& out, unsigned long code) {
    const auto put = [&out](unsigned long byte) { out.push_back(static_cast<char>(byte)); };
    if (code < 0x80) {
      put(code);
    } else if (code < 0x800) {
      put(0xC0 | (code >> 6));
      put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      put(0xE0 | (code >> 12));
      put(0x80 | ((code >> 6) & 0x3F));
      put(0x80 | (code & 0x3F));
    } else {
      put(0xF0 | (code >> 18));
      put(0x80 | ((code >> 12) & 0x3F));
      put(0x80 | ((code >> 6) & 0x3F));
      put(0x80 | (code & 0x3F));
    }
  }

  ///  string ::= '"' { unescaped-utf8 | '\' ( '"' | '\' | '/' | 'b' | 'f' | 'n' | 'r' | 't'
  ///             | 'u' hex4 ) } '"'
  bool parse_string(std::string& out) {
    // Steps over the opening quote, which the caller has already seen. Decoded text is appended to
    // `out`, so callers pass an empty string.
    ++at_;
    for (;;) {
      if (at_end()) return refuse("unterminated string");
      const unsigned char c = static_cast<unsigned char>(peek());
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20) return refuse("control character in a string (write it as an escape)");
      if (c != '\\') {
        std::size_t invalid_length = 1;
        const std::size_t length = utf8_sequence_length(text_, at_, invalid_length);
        if (length == 0) return refuse("the text is not valid UTF-8");
        out.append(text_.substr(at_, length));
        at_ += length;
        continue;
      }
      ++at_;
      if (at_end()) return refuse("unterminated string");
      const char escape = peek();
      ++at_;
      if (escape != 'u') {
        const char decoded = escaped_character(escape);
        if (decoded == 0) {
          // Back onto the letter after the backslash, so that the error's offset points at it.
          --at_;
          return refuse("invalid escape in a string");
        }
        out.push_back(decoded);
        continue;
      }
      const long code = hex4();
      if (code < 0) return refuse("expected four hexadecimal digits after \\u");
      // A low half is valid only straight after a high one, where it is consumed below and never
      // reaches this test.
      if (code >= 0xDC00 && code <= 0xDFFF) return refuse("lone low surrogate escape");
      if (code >= 0xD800 && code <= 0xDBFF) {
        if (text_.substr(at_, 2) != "\\u") return refuse("lone high surrogate escape");
        at_ += 2;
        const long low = hex4();
        // The lower bound also catches the -1 that hex4 returns for bad digits.
        if (low < 0xDC00 || low > 0xDFFF) return refuse("lone high surrogate escape");
        // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        append_utf8(out, 0x10000 + ((static_cast<unsigned long>(code) - 0xD800) << 10) +
                             (static_cast<unsigned long>(low) - 0xDC00));
        continue;
      }
      append_utf8(out, static_cast<unsigned long>(code));
    }
  }

  std::string_view text_;
  JsonError& error_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

}  // namespace

std::optional<JsonValue> parse_json(std::string_view text, JsonError& error) {
  return Parser(text, error).document();
}

}  // namespace tarvik::web
