#include "listing/listing_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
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

// The rule, one character at a time: tabs to one past the next multiple of 8, a NUL ends, a line
// feed is dropped, anything else is copied; 60 columns at most.
std::string expanded_one_at_a_time(std::string_view text) {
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
    std::array<char, expand_tabs_room> buffer{};
    EXPECT_EQ(expand_tabs(row.text, buffer), row.expected) << row.text;
  }
}

TEST(ExpandTabs, CutAt60Columns) {
  std::array<char, expand_tabs_room> buffer{};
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
  const auto expected = expanded_one_at_a_time;
  for (const char special : {'\t', '\0', '\n', '\x01', '\x0A', '\x0B', '\x80', '\xFF'}) {
    for (std::size_t at = 0; at < 66; ++at) {
      std::string text(66, 'q');
      text[at] = special;
      std::array<char, expand_tabs_room> buffer{};
      EXPECT_EQ(expand_tabs(text, buffer), expected(text))
          << "character " << int(static_cast<unsigned char>(special)) << " at " << at;
    }
  }
}

// Words are read up to the text's last character and never past it: texts of every length up
// to 24, each held in a block of exactly its size (a sanitizer build stops at a read past it),
// with characters that need a look at every place and in pairs.
TEST(ExpandTabs, ShortTextsReadToTheirEndOnly) {
  const std::string alphabet = "ab\t\n\x01\x80";
  for (std::size_t length = 0; length <= 24; ++length) {
    for (std::size_t seed = 0; seed < 64; ++seed) {
      const auto text_block = std::make_unique<char[]>(length);
      for (std::size_t i = 0; i < length; ++i) {
        text_block[i] = alphabet[(seed * 7 + i * (seed % 5 + 1) + i / 3) % alphabet.size()];
      }
      const std::string_view text(text_block.get(), length);
      std::array<char, expand_tabs_room> buffer{};
      EXPECT_EQ(expand_tabs(text, buffer), expanded_one_at_a_time(text))
          << "length " << length << " seed " << seed;
    }
  }
}

TEST(ListLine, AddressesAtTheTopOfTheSpace) {
  struct Row {
    std::int32_t address;
    std::string head;
  };
  const Row rows[] = {
      {0xFFFE, "FFFE: "},   {0xFFFF, "FFFF: "},     {0x0FFF, "0FFF: "},     {0x00F0, "00F0: "},
      {0x10000, "10000: "}, {0x123456, "123456: "}, {-32767, "FFFF8001: "}, {-1, "FFFFFFFF: "},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(listed("x", true, row.address, {0x12}),
              row.head + "12" + std::string(11, ' ') + "x\n")
        << row.head;
  }
}

// The most bytes a line lists: 256 full rows, then the text alone on its continuation row.
TEST(ListLine, TheMostBytesOfALine) {
  std::vector<std::uint8_t> bytes(1024);
  std::string expected;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(i * 37);
    if (i % 4 == 0) expected += i == 0 ? "FFF0: " : "      ";
    const char digits[] = "0123456789ABCDEF";
    expected += {digits[bytes[i] >> 4], digits[bytes[i] & 0xF], ' '};
    if (i % 4 == 3) expected += "\n";
  }
  const std::string rows = expected;
  EXPECT_EQ(listed(std::string(100, 'L'), true, 0xFFF0, bytes),
            rows + std::string(19, ' ') + std::string(60, 'L') + "\n");
  EXPECT_EQ(listed("\t" + std::string(99, 'L'), true, 0xFFF0, bytes),
            rows + std::string(19 + 9, ' ') + std::string(51, 'L') + "\n");
}

// Lines longer than a sink's block: the rows come out whole and in order, and a file sink that
// writes its blocks out gives the same text as a sink in memory.
TEST(ListLine, ManyLinesThroughAFileSink) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::string expected;
  {
    TextSink sink(file, false);
    ListingWriter writer(sink);
    for (int line = 0; line < 3000; ++line) {
      const std::string text =
          "l" + std::to_string(line) + ":\tmov\tA,#" + std::string(line % 70, 'q');
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(line % 11), 0xA5);
      writer.list_line(text, line % 3 != 0, 0x2000 + line, bytes);
      expected += listed(text, line % 3 != 0, 0x2000 + line, bytes);
    }
    ASSERT_TRUE(sink.close());
  }
  std::string written(expected.size() + 1, '\0');
  std::rewind(file);
  written.resize(std::fread(written.data(), 1, written.size(), file));
  std::fclose(file);
  EXPECT_GT(written.size(), std::size_t{1} << 17);
  EXPECT_EQ(written, expected);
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
