// The handler's JSON reader and string writer: what a strict reader accepts and refuses, how
// escapes decode, and that every answer string is well-formed UTF-8 with its control
// characters escaped.

#include "web/json.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using tarvik::web::append_json_string;
using tarvik::web::JsonError;
using tarvik::web::JsonValue;
using tarvik::web::parse_json;

using namespace std::string_literals;

// The result carries its own surrounding quotes, so expected values below include them and the
// last test can splice it straight into JSON text as a value.
std::string as_json(std::string_view bytes) {
  std::string out;
  append_json_string(out, bytes);
  return out;
}

/// The one string inside a one-member object {"s": ...}.
std::optional<std::string> string_member(std::string_view text) {
  JsonError error;
  const std::optional<JsonValue> value = parse_json(text, error);
  // Refused text, a top-level value that is not an object, a missing "s" and a non-string "s" all
  // end as nullopt, so a caller sees a mismatch and never a default string.
  if (!value || value->kind != JsonValue::Kind::object) return std::nullopt;
  const JsonValue* s = value->find("s");
  if (s == nullptr || s->kind != JsonValue::Kind::string) return std::nullopt;
  return s->text;
}

TEST(JsonReader, AcceptsEveryKindOfValue) {
  JsonError error;
  const std::optional<JsonValue> value = parse_json(
      " \t\r\n{\"a\":[1,-0.5e+3,0,2E-2,true,false,null,{},[]],\"b\":{\"c\":\"d\"}} \n", error);
  ASSERT_TRUE(value) << error.message;
  const JsonValue* a = value->find("a");
  ASSERT_NE(a, nullptr);
  // Fatal on a mismatch, because the indexes below rely on nine items being there.
  ASSERT_EQ(a->items.size(), 9u);
  // A number is checked as the text it was spelled with, not as a converted -500.
  EXPECT_EQ(a->items[1].text, "-0.5e+3");
  EXPECT_EQ(a->items[4].kind, JsonValue::Kind::boolean);
  EXPECT_TRUE(a->items[4].boolean);
  EXPECT_EQ(a->items[6].kind, JsonValue::Kind::null);
  EXPECT_EQ(value->find("b")->find("c")->text, "d");
}

TEST(JsonReader, DecodesEscapes) {
  struct Case {
    std::string_view json;
    std::string expected;
  };
  // The raw literals leave each backslash for the reader to decode. The s suffix keeps the NUL in
  // "a\0b", which would otherwise end the expected string after "a". A surrogate pair joins into
  // one code point: d83d and de00 give 0x10000 + 0x3d * 0x400 + 0x200 = 0x1F600, four bytes in
  // UTF-8.
  const Case cases[] = {
      {R"({"s":"\"\\\/\b\f\n\r\t"})", "\"\\/\b\f\n\r\t"},
      {R"({"s":"a\u0000b"})", "a\0b"s},
      {R"({"s":"\u00e9\u20AC"})", "\xC3\xA9\xE2\x82\xAC"},
      {R"({"s":"\ud83d\ude00"})", "\xF0\x9F\x98\x80"},
      {R"({"s":"\uDBFF\uDFFF"})", "\xF4\x8F\xBF\xBF"},
      {"{\"s\":\"\xC3\xA9\xF0\x9F\x98\x80\"}", "\xC3\xA9\xF0\x9F\x98\x80"},
      {R"({"s":""})", ""},
  };
  for (const Case& c : cases) {
    // An empty optional equals no string, so the "" case passes only if an empty string was really
    // read.
    EXPECT_EQ(string_member(c.json), c.expected) << c.json;
  }
}

TEST(JsonReader, RefusesWhatIsNotStrictJson) {
  // The brackets balance, so depth alone can be the reason for refusal: 65 levels are too many,
  // and the last check of this test shows that 64 still pass.
  const std::string deep = std::string(65, '[') + std::string(65, ']');
  const std::string_view cases[] = {
      "",
      "   ",
      "{",
      "{\"s\":\"a\",}",
      "[1,]",
      "{'s':1}",
      "{s:1}",
      "{\"s\":1 2}",
      "{\"s\":1}x",
      "{\"s\":1}{}",
      "{\"s\":01}",
      "{\"s\":1.}",
      "{\"s\":.5}",
      "{\"s\":1e}",
      "{\"s\":+1}",
      "{\"s\":NaN}",
      "{\"s\":tru}",
      "{\"s\":\"a\nb\"}",
      "{\"s\":\"a\x01\"}",
      "{\"s\":\"\\x41\"}",
      "{\"s\":\"\\u12\"}",
      "{\"s\":\"\\ud800\"}",
      "{\"s\":\"\\ud800\\u0041\"}",
      "{\"s\":\"\\udc00\"}",
      "{\"s\":\"\xC3\"}",
      "{\"s\":\"\xC0\x80\"}",
      "{\"s\":\"\xED\xA0\x80\"}",
      "{\"s\":\"\xFF\"}",
      "{\"s\":1} // comment",
      "\xEF\xBB\xBF{}",
      deep,
  };
  for (const std::string_view text : cases) {
    // Fresh for each case, so a message left by an earlier refusal cannot satisfy the check below.
    JsonError error;
    EXPECT_FALSE(parse_json(text, error)) << "accepted: " << text;
    EXPECT_FALSE(error.message.empty()) << text;
    // The offset may equal the size, since input such as "{" goes wrong only at its end; for empty
    // text that leaves 0.
    EXPECT_LE(error.offset, text.size()) << text;
  }
  JsonError error;
  EXPECT_TRUE(parse_json(std::string(64, '[') + std::string(64, ']'), error)) << error.message;
}

// The standard lets a name repeat: the reader keeps every member in order, and find() gives
// the first; the request checks refuse a repeated field themselves.
TEST(JsonReader, KeepsRepeatedNamesInOrder) {
  JsonError error;
  const std::optional<JsonValue> value = parse_json("{\"a\":1,\"b\":2,\"a\":3}", error);
  ASSERT_TRUE(value) << error.message;
  ASSERT_EQ(value->members.size(), 3u);
  EXPECT_EQ(value->members[2].name, "a");
  EXPECT_EQ(value->members[2].value.text, "3");
  ASSERT_NE(value->find("a"), nullptr);
  EXPECT_EQ(value->find("a")->text, "1");
}

TEST(JsonReader, SaysWhereTheFaultIs) {
  JsonError error;
  ASSERT_FALSE(parse_json("{\"a\":1,\"b\"2}", error));
  // Offsets count bytes from 0: the name "b" with its quotes takes 7 to 9, so the missing colon is
  // noticed at the 2, offset 10.
  EXPECT_EQ(error.offset, 10u);
  EXPECT_EQ(error.message, "expected ':' after a member name");
  ASSERT_FALSE(parse_json("[1, 2 3]", error));
  // The blank at 5 is skipped first, so the fault lies on the 3 itself.
  EXPECT_EQ(error.offset, 6u);
}

TEST(JsonWriter, EscapesControlCharactersQuotesAndSeparators) {
  struct Case {
    std::string bytes;
    std::string_view expected;
  };
  // DEL, U+2028 and U+2029 are escaped too, although JSON allows them raw, while angle brackets
  // and other multi-byte characters pass through unchanged. The s suffix is needed for the bytes
  // that begin with NUL.
  const Case cases[] = {
      {"plain text <script>", R"("plain text <script>")"},
      {"\"\\", R"("\"\\")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"\0\x01\x1f\x7f"s, R"("\u0000\u0001\u001f\u007f")"},
      {"\xE2\x80\xA8\xE2\x80\xA9", R"("\u2028\u2029")"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
  };
  for (const Case& c : cases) EXPECT_EQ(as_json(c.bytes), c.expected);
}

// Ill-formed UTF-8 is replaced as a WHATWG decoder (a browser's, Node's) replaces it: one
// U+FFFD for each maximal prefix of a sequence that could still have been well-formed.
TEST(JsonWriter, ReplacesIllFormedUtf8AsBrowsersDo) {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  // E2 82 could still have become a character, so both bytes share one U+FFFD. After E0 the next
  // byte must be at least A0, so in E0 80 80 each byte is replaced separately; ED A0 and F4 90
  // break the same kind of limit from above. A byte that breaks a sequence is examined afresh,
  // which is why the z or the C3 A9 after a cut-off sequence survives.
  const Case cases[] = {
      {"\x80", R"("\ufffd")"},
      {"a\xFFz", R"("a\ufffdz")"},
      {"\xC3", R"("\ufffd")"},
      {"\xC3z", R"("\ufffdz")"},
      {"\xC0\x80", R"("\ufffd\ufffd")"},
      {"\xE0\x80\x80", R"("\ufffd\ufffd\ufffd")"},
      {"\xE2\x82", R"("\ufffd")"},
      {"\xE2\x82z", R"("\ufffdz")"},
      {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},
      {"\xF0\x9F\x98", R"("\ufffd")"},
      {"\xF0\x9F\x98\xC3\xA9", "\"\\ufffd\xC3\xA9\""},
      {"\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
      {"\xF5\x80", R"("\ufffd\ufffd")"},
      // A listing cuts its line at 60 bytes, which may split a character.
      {std::string(59, 'x') + "\xC3", "\"" + std::string(59, 'x') + "\\ufffd\""},
  };
  for (const Case& c : cases) EXPECT_EQ(as_json(c.bytes), c.expected);
}

TEST(JsonWriter, WhatItWritesReadsBackAsTheSameText) {
  // Holds the 128 ASCII values, NUL included, then well-formed characters of two, three and four
  // bytes. Ill-formed bytes have no place here: they would read back as U+FFFD and not match.
  std::string every_byte;
  for (int c = 0; c < 0x80; ++c) every_byte.push_back(static_cast<char>(c));
  // The final U+2028 goes out as an escape and must come back as its three bytes.
  every_byte += "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xE2\x80\xA8";
  EXPECT_EQ(string_member("{\"s\":" + as_json(every_byte) + "}"), every_byte);
}

}  // namespace
