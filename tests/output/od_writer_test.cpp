/*
 * Compares the dump with exact lines, each holding an address, two groups of eight byte positions
 * and the same bytes as characters. Expected lines are put together from a shared full line and
 * from blank filler, so the column arithmetic is visible in each row. The table test uses a new
 * writer per row, and the last test opens one writer twice to look for leftovers.
 */
#include "output/od_writer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "output/writer_script.h"

namespace tarvik {
namespace {

using testing::at;
using testing::byte;
using testing::play;
using testing::run;
using testing::Step;
using testing::WriterCase;

/// The filler of `positions` empty byte positions.
std::string empty(int positions) {
  // A position takes three columns, two digits and a blank, so empty(7) is 21 blanks. The count
  // must not be negative, since the cast to an unsigned type would turn it into a huge length.
  return std::string(3 * static_cast<std::size_t>(positions), ' ');
}

// Four blanks stand before the characters: one belongs to the last byte position and three
// separate the columns. The eight-digit address case reuses this line from its fifth character on,
// which cuts off "2000".
const std::string letters_a_to_p =
    "2000: 41 42 43 44 45 46 47 48 - 49 4a 4b 4c 4d 4e 4f 50    ABCDEFGHIJKLMNOP\n";

// A short line is padded up to the character column, so with a four-digit address the characters
// start after 6 + 24 + 2 + 24 + 3 = 59 columns however few bytes there are. The character column
// itself is not padded. Bytes outside 0x20 to 0x7e show as a dot: 1f 20 7e 7f gives a dot, a
// blank, a tilde and a dot.
TEST(OdWriter, DumpsLinesOfSixteenBytesWithTheirCharacters) {
  const WriterCase cases[] = {
      {"no byte: empty file", std::nullopt, {at(0x2000)}, ""},
      {"sixteen letters", std::nullopt, {at(0x2000), run(0x41, 16)}, letters_a_to_p},
      {"one byte: fifteen empty positions, one character",
       std::nullopt,
       {at(0x2000), byte(0x41)},
       "2000: 41 " + empty(7) + "- " + empty(8) + "   A\n"},
      {"eight bytes fill the first group",
       std::nullopt,
       {at(0x2000), run(0x30, 8)},
       "2000: 30 31 32 33 34 35 36 37 - " + empty(8) + "   01234567\n"},
      {"the ninth byte opens the second group",
       std::nullopt,
       {at(0x2000), run(0x30, 9)},
       "2000: 30 31 32 33 34 35 36 37 - 38 " + empty(7) + "   012345678\n"},
      {"seventeen bytes",
       std::nullopt,
       {at(0x2000), run(0x41, 17)},
       letters_a_to_p + "2010: 51 " + empty(7) + "- " + empty(8) + "   Q\n"},
      {"address change with bytes pending",
       std::nullopt,
       {at(0x2000), run(0x41, 2), at(0x3000), byte(0x43)},
       "2000: 41 42 " + empty(6) + "- " + empty(8) + "   AB\n" + "3000: 43 " + empty(7) + "- " +
           empty(8) + "   C\n"},
      {"address change after a full line",
       std::nullopt,
       {at(0x2000), run(0x41, 16), at(0x3000), byte(0x51)},
       letters_a_to_p + "3000: 51 " + empty(7) + "- " + empty(8) + "   Q\n"},
      {"address changes without bytes write nothing",
       std::nullopt,
       {at(0x2000), at(0x2100), at(0x3000), byte(0x43)},
       "3000: 43 " + empty(7) + "- " + empty(8) + "   C\n"},
      {"address change before close: the partial line is still written",
       std::nullopt,
       {at(0x2000), run(0x41, 2), at(0x3000)},
       "2000: 41 42 " + empty(6) + "- " + empty(8) + "   AB\n"},
      {"printable characters are 0x20 to 0x7e",
       std::nullopt,
       {at(0x2000), byte(0x1F), byte(0x20), byte(0x7E), byte(0x7F), byte(0x00), byte(0xFF),
        byte(0x80), byte(0x41)},
       "2000: 1f 20 7e 7f 00 ff 80 41 - " + empty(8) + "   . ~....A\n"},
      {"only the low 8 bits of a value count",
       std::nullopt,
       {at(0x2000), byte(0x141)},
       "2000: 41 " + empty(7) + "- " + empty(8) + "   A\n"},
      {"-A is ignored; the address has at least four lower-case digits",
       "100",
       {at(0xABC), byte(0x41), at(0x12345), byte(0x42)},
       "0abc: 41 " + empty(7) + "- " + empty(8) + "   A\n" + "12345: 42 " + empty(7) + "- " +
           empty(8) + "   B\n"},
      {"the longest line: sixteen bytes at an address of eight digits",
       std::nullopt,
       {at(-16), run(0x41, 16)},
       "fffffff0" + letters_a_to_p.substr(4)},
  };
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.what);
    OdWriter writer;
    EXPECT_EQ(play(writer, "od", c.argument, c.steps), c.expected);
  }
}

// The first run leaves three bytes on a partial line. Had open kept them, 41 42 43 would show up
// before the new byte or in its character column.
TEST(OdWriter, ReopenDropsTheOldLine) {
  OdWriter writer;
  play(writer, "od", std::nullopt, {at(0x2000), run(0x41, 3)});
  EXPECT_EQ(play(writer, "od", std::nullopt, {at(0x3000), byte(0x43)}),
            "3000: 43 " + empty(7) + "- " + empty(8) + "   C\n");
}

}  // namespace
}  // namespace tarvik
