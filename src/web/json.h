#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::web {

struct JsonMember;

/// One value of a JSON text. Numbers keep their text: the handler only checks their form.
struct JsonValue {
  enum class Kind : std::uint8_t { null, boolean, number, string, array, object };
  Kind kind = Kind::null;
  bool boolean = false;
  std::string text;  ///< A string's UTF-8 bytes, or a number as written.
  std::vector<JsonValue> items;
  std::vector<JsonMember> members;  ///< In the order written.

  /// The first member named `name` of an object, or null when there is none.
  const JsonValue* find(std::string_view name) const;
};

/// A member of an object: its name and its value.
struct JsonMember {
  std::string name;
  JsonValue value;
};

/// Where and why a JSON text was refused.
struct JsonError {
  std::size_t offset = 0;  ///< Byte offset of the fault in the text.
  std::string message;
};

/// Arrays and objects nested deeper than this are refused rather than parsed.
inline constexpr int json_max_depth = 64;

/// Parses one JSON text strictly: UTF-8 only, no trailing commas or comments, no lone
/// surrogate escapes, only white space around the value. A member name may repeat, as the
/// standard allows; whoever reads the members decides what that means.
std::optional<JsonValue> parse_json(std::string_view text, JsonError& error);

/// The length of the well-formed UTF-8 sequence that starts at `at`, or 0 when the bytes there
/// are not one; `invalid_length` then counts the bytes that one U+FFFD replaces (the lead and
/// the continuation bytes that were still acceptable, as a WHATWG decoder counts them).
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at,
                                 std::size_t& invalid_length);

/// Appends `bytes` as a quoted JSON string: quote, backslash, every control character (DEL
/// included) and U+2028/U+2029 escaped; each ill-formed UTF-8 sequence becomes U+FFFD.
void append_json_string(std::string& out, std::string_view bytes);

}  // namespace tarvik::web
