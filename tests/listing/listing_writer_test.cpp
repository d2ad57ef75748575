#include "listing/listing_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/text_sink.h"

namespace tarvik {
namespace {

std::string listed(std::string_view text, bool show_address, std::int32_t address,
                   const std::vector<std::uint8_t>& bytes) {
  TextSink sink;
  ListingWriter writer(sink);
  writer.list_line(text, show_address, address, bytes);
  return sink.text();
}

TEST(ListLine, Rows) {
  struct Row {
    const char* what;
    std::string text;
    bool show_address;
    std::int32_t address;
    std::vector<std::uint8_t> bytes;
    std::string expected;
  };
  const Row rows[] = {
      {"instruction with a label and tabs",
       "start:\tmov\tA,#12h\n",
       true,
       0x2000,
       {0x74, 0x12},
       "2000: 74 12        start:   mov     A,#12h\n"},
      {"six bytes: a full row, then a continuation row with the text",
       "\t.db 1,2,3,4,5,6\n",
       true,
       0x2010,
       {1, 2, 3, 4, 5, 6},
       "2010: 01 02 03 04 \n"
       "      05 06                 .db 1,2,3,4,5,6\n"},
      {"four bytes: the text stands alone on the continuation row",
       "\t.dw 0x1234, -1\n",
       true,
       0x2020,
       {0x12, 0x34, 0xFF, 0xFF},
       "2020: 12 34 FF FF \n"
       "                            .dw 0x1234, -1\n"},
      {"eight bytes give three rows",
       "x",
       true,
       0x2000,
       {1, 2, 3, 4, 5, 6, 7, 8},
       "2000: 01 02 03 04 \n"
       "      05 06 07 08 \n"
       "                   x\n"},
      {"five bytes: one byte and three empty fields on the last row",
       "x",
       true,
       0x2000,
       {0xA, 0xB, 0xC, 0xD, 0xE},
       "2000: 0A 0B 0C 0D \n"
       "      0E           x\n"},
      {"an equate shows its address and empty fields",
       ".equ x, 5\n",
       true,
       0x2000,
       {},
       "2000:              .equ x, 5\n"},
      {"a blank line", "\n", false, 0x2000, {}, "                   \n"},
      {"a comment line", "; note\n", false, 0x2000, {}, "                   ; note\n"},
      {"a label alone has no address", "here:\n", false, 0x1234, {}, "                   here:\n"},
      {"address 0 has four digits", "x", true, 0, {0xAB}, "0000: AB           x\n"},
      {"upper-case digits", "x", true, 0xBEEF, {0xcd}, "BEEF: CD           x\n"},
      {"the longest row: an address of eight digits and the text cut at 60 columns",
       std::string(70, 'x'),
       true,
       -1,
       {1, 2, 3},
       "FFFFFFFF: 01 02 03     " + std::string(60, 'x') + "\n"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(listed(row.text, row.show_address, row.address, row.bytes), row.expected) << row.what;
  }
}

TEST(ListLine, EveryFullRowEndsWithABlank) {
  const std::vector<std::uint8_t> bytes(13, 0x55);
  const std::string out = listed("x", true, 0x2000, bytes);
  EXPECT_EQ(out,
            "2000: 55 55 55 55 \n"
            "      55 55 55 55 \n"
            "      55 55 55 55 \n"
            "      55           x\n");
}

TEST(ExpandTabs, Columns) {
  struct Row {
    std::string text;
    std::string expected;
  };
  const Row rows[] = {
      {"\tx", std::string(9, ' ') + "x"},  // a tab at column 0 gives 9 blanks
      {"abcdef\tx", "abcdef   x"},         // at column 6: 3 blanks, x at column 9
      {"abcdefgh\tx", "abcdefgh" + std::string(9, ' ') + "x"},
      {"\t\tx", std::string(17, ' ') + "x"},
      {"a\rb\x01"
       "c\n",
       "a\rb\x01"
       "c"},                             // only the line feed is dropped
      {std::string("ab\0cd", 5), "ab"},  // the text ends at a NUL
      {"ab\t", "ab       "},             // the text ends right after a tab
      // A character below the line feed at the last column, and one past it.
      {std::string(59, 'y') + "\x01z", std::string(59, 'y') + "\x01"},
      {std::string(60, 'y') + "\x01\tz", std::string(60, 'y')},
  };
  for (const Row& row : rows) {
    std::array<char, 60> buffer{};
    EXPECT_EQ(expand_tabs(row.text, buffer), row.expected) << row.text;
  }
}

TEST(ExpandTabs, CutAt60Columns) {
  std::array<char, 60> buffer{};
  const std::string seventy(70, 'x');
  EXPECT_EQ(expand_tabs(seventy, buffer), std::string(60, 'x'));

  // Seven tabs reach column 57; the eighth is cut in the middle of its blanks.
  const std::string tabs = std::string(8, '\t') + "tail";
  EXPECT_EQ(expand_tabs(tabs, buffer), std::string(60, ' '));

  const std::string almost = std::string(56, 'y') + "\tz";
  EXPECT_EQ(expand_tabs(almost, buffer), std::string(56, 'y') + "    ");
}

// Characters are copied eight at a time until one of them needs a look: a special character
// at every position of those blocks, and the bytes just above the special ones, which do not.
TEST(ExpandTabs, AnyCharacterAtAnyColumnAsOneAtATime) {
  // The rule, one character at a time: tabs to one past the next multiple of 8, a NUL ends,
  // a line feed is dropped, anything else is copied; 60 columns at most.
  const auto expected = [](const std::string& text) {
    std::string out;
    for (const char c : text) {
      if (out.size() >= 60 || c == '\0') break;
      if (c == '\t') {
        out.append(std::min<std::size_t>(60, (out.size() / 8 + 1) * 8 + 1) - out.size(), ' ');
      } else if (c != '\n') {
        out.push_back(c);
      }
    }
    return out;
  };
  for (const char special : {'\t', '\0', '\n', '\x01', '\x0A', '\x0B', '\x80', '\xFF'}) {
    for (std::size_t at = 0; at < 66; ++at) {
      std::string text(66, 'q');
      text[at] = special;
      std::array<char, 60> buffer{};
      EXPECT_EQ(expand_tabs(text, buffer), expected(text))
          << "character " << int(static_cast<unsigned char>(special)) << " at " << at;
    }
  }
}

TEST(ListLine, WorkedExampleColumns) {
  const std::string out = listed("start:\tmov\tA,#12h\n", true, 0x2000, {0x74, 0x12});
  EXPECT_EQ(out.find("start:"), 19u);
  EXPECT_EQ(out.find("mov"), 28u);
  EXPECT_EQ(out.find("A,#12h"), 36u);
}

TEST(ListLine, TabAtLineStartPutsTextAtColumn28) {
  const std::string out = listed("\tnop\n", true, 0x2000, {0x00});
  EXPECT_EQ(out.find("nop"), 28u);
  EXPECT_LE(listed(std::string(100, 'q'), false, 0, {}).size(), 80u);
}

}  // namespace
}  // namespace tarvik
