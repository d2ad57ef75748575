/*
 * Checks the hex output as exact text, record by record, including the checksums and the closing
 * end record. The table test plays each script on a new writer and covers when a record is
 * flushed: at sixteen bytes, at an address change or at close. The other two tests use one writer
 * further, to show what open resets and that close is final.
 */
#include "output/hex_writer.h"

#include <gtest/gtest.h>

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

struct HexCase {
  const char* what;
  std::vector<Step> steps;
  std::string expected;
};

// The last byte of a record brings the sum of its bytes to a multiple of 256. For three bytes at
// 0x2000, 03 + 20 + 00 + 00 + 02 + 20 + 00 is 45 in hex, so the checksum is BB.
TEST(HexWriter, WritesRecordsAndEndRecord) {
  const HexCase cases[] = {
      {"no byte: end record only", {at(0x2000)}, ":00000001FF\n"},
      {"three bytes",
       {at(0x2000), byte(0x02), byte(0x20), byte(0x00)},
       ":03200000022000BB\n:00000001FF\n"},
      {"sixteen bytes fill one record, nothing left for close",
       {at(0x2000), run(0x00, 16)},
       ":10200000000102030405060708090A0B0C0D0E0F58\n:00000001FF\n"},
      {"seventeen bytes",
       {at(0x2000), run(0x00, 17)},
       ":10200000000102030405060708090A0B0C0D0E0F58\n:0120100010BF\n:00000001FF\n"},
      {"address change flushes the partial record",
       {at(0x2000), byte(0x02), byte(0x20), at(0x3000), byte(0x01)},
       ":022000000220BC\n:0130000001CE\n:00000001FF\n"},
      {"address changes without bytes write nothing",
       {at(0x2000), at(0x2100), at(0x3000), byte(0x55)},
       ":01300000557A\n:00000001FF\n"},
      {"address change after a full record writes no empty record",
       {at(0x2000), run(0x00, 16), at(0x3000), byte(0xAA)},
       ":10200000000102030405060708090A0B0C0D0E0F58\n:01300000AA25\n:00000001FF\n"},
      {"records follow their first byte, not 16-byte boundaries",
       {at(0x20F8), run(0x10, 20)},
       ":1020F800101112131415161718191A1B1C1D1E1F60\n:04210800202122234D\n:00000001FF\n"},
      {"only the low 8 bits of a value count",
       {at(0x2000), byte(0x1FF), byte(-1), byte(0x100)},
       ":03200000FFFF00DF\n:00000001FF\n"},
      {"checksum wraps with a high address and large bytes",
       {at(0xFFF0), run(0xF0, 16)},
       ":10FFF000F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF89\n:00000001FF\n"},
      {"the longest record: a full one at an address of eight digits",
       {at(-16), run(0x00, 16)},
       ":10FFFFFFF000000102030405060708090A0B0C0D0E0F89\n:00000001FF\n"},
  };
  for (const HexCase& c : cases) {
    SCOPED_TRACE(c.what);
    HexWriter writer;
    EXPECT_EQ(play(writer, "hex", std::nullopt, c.steps), c.expected);
  }
}

TEST(HexWriter, ReopenStartsAtAddressZeroWithNothingPending) {
  HexWriter writer;
  play(writer, "hex", std::nullopt, {at(0x2000), run(0x00, 5)});
  // The script sets no address on purpose: the record at 0000 proves that open reset it, as a kept
  // address would have continued after the first five bytes.
  EXPECT_EQ(play(writer, "hex", std::nullopt, {byte(0x42)}), ":0100000042BD\n:00000001FF\n");
}

// Drives the writer by hand because play closes it once and then returns. Neither the byte 03 nor
// the second close may add to the text.
TEST(HexWriter, CloseWritesNothingMoreAfterwards) {
  TextSink sink;
  HexWriter writer;
  writer.open(sink, "", std::nullopt);
  writer.set_address(0x2000);
  writer.put_byte(0x02);
  writer.close();
  writer.put_byte(0x03);
  writer.close();
  EXPECT_EQ(sink.text(), ":0120000002DD\n:00000001FF\n");
}

}  // namespace
}  // namespace tarvik
