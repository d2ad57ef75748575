/*
 * Compares lines of up to sixteen bytes, each headed by address plus offset, with the exact text,
 * where the placing of newlines matters as much as the digits. One table covers line breaks with
 * the default offset, the other covers the offset given by -A. The last test opens one writer
 * twice, so that neither an earlier line nor an earlier offset may show.
 */
#include "output/tdr_writer.h"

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

// Sixteen bytes 00..0f from 0x2000 without -A.
const std::string full_line = "012000: 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f \n";

// The sixteenth byte ends its line at once, so close adds no newline after a full line but does
// add one after a partial line or when no byte came. An address change after earlier bytes also
// puts a newline before the next byte, which leaves an empty line if the last line was full. With
// no further byte, the change adds nothing of its own.
TEST(TdrWriter, LaysOutLinesOfSixteenBytes) {
  const WriterCase cases[] = {
      {"no byte: one newline", std::nullopt, {at(0x2000)}, "\n"},
      {"three bytes",
       std::nullopt,
       {at(0x2000), byte(0x02), byte(0x20), byte(0x00)},
       "012000: 02 20 00 \n"},
      {"a full line gets no second newline at the end",
       std::nullopt,
       {at(0x2000), run(0x00, 16)},
       full_line},
      {"seventeen bytes", std::nullopt, {at(0x2000), run(0x00, 17)}, full_line + "012010: 10 \n"},
      {"two full lines follow without an empty line",
       std::nullopt,
       {at(0x2000), run(0x00, 32)},
       full_line + "012010: 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f \n"},
      {"address change after a full line leaves an empty line",
       std::nullopt,
       {at(0x2000), run(0x00, 16), at(0x3000), byte(0x10)},
       full_line + "\n013000: 10 \n"},
      {"address change after a partial line ends it",
       std::nullopt,
       {at(0x2000), run(0x00, 8), at(0x3000), byte(0xAA)},
       "012000: 00 01 02 03 04 05 06 07 \n013000: aa \n"},
      {"two address changes in a row: the last one counts",
       std::nullopt,
       {at(0x2000), at(0x2100), byte(0x01)},
       "012100: 01 \n"},
      {"address change before close ends a partial line once",
       std::nullopt,
       {at(0x2000), run(0x41, 3), at(0x3000)},
       "012000: 41 42 43 \n"},
      {"address change before close after a full line adds nothing",
       std::nullopt,
       {at(0x2000), run(0x00, 16), at(0x3000)},
       full_line},
      {"only the low 8 bits of a value count",
       std::nullopt,
       {at(0x2000), byte(0x1AB)},
       "012000: ab \n"},
  };
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.what);
    TdrWriter writer;
    EXPECT_EQ(play(writer, "tdr", c.argument, c.steps), c.expected);
  }
}

// Without -A the offset is 0x10000, which is why the other tests expect 012000 for 0x2000; here
// -A0 gives 002000 and -A100 gives 002064. Six digits are the minimum, not a limit: 0x2000 +
// 2147483647 prints as 80001fff, and 0x2000 - 8193 = -1 prints as ffffffff.
TEST(TdrWriter, HeadsLinesWithAddressPlusOffset) {
  // Shared by the rows that differ in the offset alone.
  const std::vector<Step> three_bytes = {at(0x2000), byte(0x02), byte(0x20), byte(0x00)};
  const WriterCase cases[] = {
      {"-A0", "0", three_bytes, "002000: 02 20 00 \n"},
      {"-A with no digits is 0", "", three_bytes, "002000: 02 20 00 \n"},
      {"-A100 is decimal", "100", three_bytes, "002064: 02 20 00 \n"},
      {"a sum beyond six digits prints in full", "2147483647", three_bytes,
       "80001fff: 02 20 00 \n"},
      {"a too large -A saturates", "99999999999", three_bytes, "80001fff: 02 20 00 \n"},
      {"a negative sum prints as 32 bits", "-8193", three_bytes, "ffffffff: 02 20 00 \n"},
      {"the offset heads every line",
       "0",
       {at(0x2000), run(0x00, 17)},
       "002000: 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f \n002010: 10 \n"},
  };
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.what);
    TdrWriter writer;
    EXPECT_EQ(play(writer, "tdr", c.argument, c.steps), c.expected);
  }
}

// The first run uses offset 0 and has written a line. A kept offset would head the new line with
// 002000, and a memory of that line could put a newline before it.
TEST(TdrWriter, ReopenStartsWithoutALeadingNewlineAndTheDefaultOffset) {
  TdrWriter writer;
  play(writer, "tdr", "0", {at(0x2000), run(0x00, 3)});
  EXPECT_EQ(play(writer, "tdr", std::nullopt, {at(0x2000), byte(0x55)}), "012000: 55 \n");
}

}  // namespace
}  // namespace tarvik
