/*
 * Replays short scripts of address changes and bytes through the writer and compares the whole
 * text with the expected lines. Each row carries its own steps and goes through play, which opens
 * the writer on a memory sink and closes it again, so the text is complete when it is compared.
 */
#include "output/byte_writer.h"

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
using testing::Step;
using testing::WriterCase;

TEST(ByteWriter, WritesOneLinePerByte) {
  const WriterCase cases[] = {
      {"no byte: empty file", std::nullopt, {at(0x2000)}, ""},
      {"three bytes",
       std::nullopt,
       {at(0x2000), byte(0x02), byte(0x20), byte(0x00)},
       "2000: 02\n2001: 20\n2002: 00\n"},
      {"an address change writes nothing; the next line carries it",
       std::nullopt,
       {at(0x2000), byte(0xAB), at(0x3000), at(0x0abc), byte(0xCD)},
       "2000: ab\n0abc: cd\n"},
      {"only the low 8 bits of a value count",
       std::nullopt,
       {at(0x2000), byte(0x1FE)},
       "2000: fe\n"},
      {"-A is ignored", "100", {at(0x2000), byte(0x01)}, "2000: 01\n"},
      {"an address beyond four digits prints in full",
       std::nullopt,
       {at(0xFFFF), byte(0x01), byte(0x02)},
       "ffff: 01\n10000: 02\n"},
  };
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each row, so no address left by one row can reach the next.
    ByteWriter writer;
    EXPECT_EQ(play(writer, "byte", c.argument, c.steps), c.expected);
  }
}

}  // namespace
}  // namespace tarvik
