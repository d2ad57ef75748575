/*
 * Checks the three S-record variants through one writer class, where the format name passed to
 * open selects the variant. The first table compares the whole output, from header to terminator.
 * The second looks at the -A offset and cuts the header and terminator off before comparing, so
 * its rows list data records alone. The last test opens one writer twice under different names.
 */
#include "output/srec_writer.h"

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

struct SrecCase {
  const char* what;
  // Handed to open through play; it decides the address width and the record types.
  const char* format_name;
  std::optional<std::string> argument;
  std::vector<Step> steps;
  std::string expected;
};

// The count 03 covers two address bytes and the checksum, and FC is the complement of the sum 03.
constexpr const char* header = "S0030000FC\n";

// Srec2, srec3 and srec4 write two, three and four address bytes, in S1, S2 and S3 records closed
// by S9, S8 and S7. The count covers address, data and checksum: three bytes in srec2 give 2 + 3 +
// 1 = 06. The checksum is the complement of the low byte of the sum, so 06 + 20 + 00 + 02 + 20 +
// 00 = 48 gives B7.
TEST(SrecWriter, WritesHeaderDataRecordsAndTerminatorPerVariant) {
  const SrecCase cases[] = {
      {"srec2 without bytes", "srec2", std::nullopt, {at(0x2000)}, "S0030000FC\nS9030000FC\n"},
      {"srec3 without bytes", "srec3", std::nullopt, {at(0x2000)}, "S0030000FC\nS804000000FB\n"},
      {"srec4 without bytes", "srec4", std::nullopt, {at(0x2000)}, "S0030000FC\nS70500000000FA\n"},
      {"srec2 three bytes",
       "srec2",
       std::nullopt,
       {at(0x2000), byte(0x02), byte(0x20), byte(0x00)},
       "S0030000FC\nS1062000022000B7\nS9030000FC\n"},
      {"srec4 three bytes",
       "srec4",
       std::nullopt,
       {at(0x2000), byte(0x02), byte(0x20), byte(0x00)},
       "S0030000FC\nS30800002000022000B5\nS70500000000FA\n"},
      {"srec2 thirty-two bytes fill one record",
       "srec2",
       std::nullopt,
       {at(0x2000), run(0x00, 32)},
       "S0030000FC\n"
       "S1232000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1FCC\n"
       "S9030000FC\n"},
      {"srec3 thirty-three bytes",
       "srec3",
       std::nullopt,
       {at(0x2000), run(0x00, 33)},
       "S0030000FC\n"
       "S224002000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1FCB\n"
       "S205002020209A\n"
       "S804000000FB\n"},
      {"address change flushes the partial record",
       "srec2",
       std::nullopt,
       {at(0x2000), byte(0x02), byte(0x20), at(0x3000), at(0x3100), byte(0x01)},
       "S0030000FC\nS10520000220B8\nS104310001C9\nS9030000FC\n"},
      {"only the low 8 bits of a value count",
       "srec3",
       std::nullopt,
       {at(0x3000), byte(0x155)},
       "S0030000FC\nS2050030005575\nS804000000FB\n"},
  };
  for (const SrecCase& c : cases) {
    SCOPED_TRACE(c.what);
    SrecWriter writer;
    EXPECT_EQ(play(writer, c.format_name, c.argument, c.steps), c.expected);
  }
}

// The sum is taken in 32 bits and then cut to the field: 0x2000 + 65536 is 0x12000, which srec2
// writes as 2000 and srec3 as 012000. A too large -A becomes 0x7FFFFFFF, so the sum is 0x80001FFF.
// With -8193 the first record sits at FFFFFFFF, and the next, 32 bytes on, at 0000001F.
TEST(SrecWriter, AddsTheOffsetAndCutsTheAddressToTheFieldWidth) {
  const SrecCase cases[] = {
      {"-A100 is decimal",
       "srec2",
       "100",
       {at(0x2000), byte(0x02), byte(0x20), byte(0x00)},
       "S106206402200053\n"},
      {"-A0", "srec2", "0", {at(0x2000), byte(0x11)}, "S104200011CA\n"},
      {"-A with no digits is 0", "srec2", "", {at(0x2000), byte(0x11)}, "S104200011CA\n"},
      {"offset applies to every address change",
       "srec2",
       "100",
       {at(0x2000), byte(0x01), byte(0x02), at(0x3000), byte(0x03)},
       "S1052064010273\nS10430640364\n"},
      {"srec2 keeps the low 16 bits of address plus offset",
       "srec2",
       "65536",
       {at(0x2000), byte(0xAB)},
       "S1042000AB30\n"},
      {"srec3 keeps the low 24 bits",
       "srec3",
       "65536",
       {at(0x2000), byte(0xAB)},
       "S205012000AB2E\n"},
      {"srec4 keeps all 32 bits", "srec4", "65536", {at(0x2000), byte(0xAB)}, "S30600012000AB2D\n"},
      {"too large -A saturates and the sum wraps",
       "srec4",
       "99999999999",
       {at(0x2000), byte(0xAB)},
       "S30680001FFFABB0\n"},
      {"too large -A cut to srec2's 16 bits",
       "srec2",
       "99999999999",
       {at(0x2000), byte(0xAB)},
       "S1041FFFAB32\n"},
      {"negative offset below zero wraps, and so does the next record",
       "srec4",
       "-8193",
       {at(0x2000), run(0x00, 33)},
       "S325FFFFFFFF000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1FEE\n"
       "S3060000001F20BA\n"},
  };
  for (const SrecCase& c : cases) {
    SCOPED_TRACE(c.what);
    SrecWriter writer;
    const std::string text = play(writer, c.format_name, c.argument, c.steps);
    // Header and terminator are checked above; here only the data records matter.
    const std::size_t first = text.find('\n') + 1;
    // The search starts at the character before the final newline, so it finds the newline that
    // ends the last data record; one past it is where the terminator begins.
    const std::size_t last = text.rfind('\n', text.size() - 2) + 1;
    // Ends the case here if the first line is not the header, since the cut below would then
    // compare the wrong lines.
    ASSERT_EQ(text.substr(0, first), header);
    EXPECT_EQ(text.substr(first, last - first), c.expected);
  }
}

// A kept offset of 4096 would move the record to 3000, and a kept variant would write S3 instead
// of S1.
TEST(SrecWriter, ReopenForgetsTheOffsetAndVariant) {
  SrecWriter writer;
  play(writer, "srec4", "4096", {at(0x2000), run(0x00, 5)});
  EXPECT_EQ(play(writer, "srec2", std::nullopt, {at(0x2000), byte(0x11)}),
            "S0030000FC\nS104200011CA\nS9030000FC\n");
}

}  // namespace
}  // namespace tarvik
