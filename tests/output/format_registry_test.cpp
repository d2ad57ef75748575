/*
 * Checks the table of output formats against literal expectations: each row's name, flags, message
 * and the writer it creates, then the functions that choose a row by name, list the names and
 * parse the numeric format argument. Writers are never called directly; testing::play opens each
 * one on a memory sink, feeds it addresses and bytes, closes it and hands back the text to
 * compare. Row positions matter throughout, because the selection and long-run tests refer to
 * formats by their index in output_formats.
 */
#include "output/format_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/text_sink.h"
#include "output/writer_script.h"

namespace tarvik {
namespace {

struct RowCase {
  std::string_view name;
  bool stdout_capable;
  // Compared as stored, with its %s still in place, so any change of wording in the table must be
  // made here too.
  std::string_view open_failure;
  /// What the row's writer makes of one byte 0x41 at 0x2000.
  std::string one_byte;
};

TEST(FormatRegistry, RowsInOrderWithTheirWriterAndMessages) {
  const RowCase rows[] = {
      {"hex", true, "Cannot open %s for writting.\n", ":01200000419E\n:00000001FF\n"},
      {"tdr", false, "Cannot open %s for writting.\n", "012000: 41 \n"},
      {"byte", false, "Cannot open %s for writting.\n", "2000: 41\n"},
      {"od", false, "Cannot open %s for writting.\n",
       "2000: 41                      -                            A\n"},
      {"srec2", false, "Cannot open %s for writing.\n", "S0030000FC\nS1042000419A\nS9030000FC\n"},
      {"srec3", false, "Cannot open %s for writing.\n",
       "S0030000FC\nS2050020004199\nS804000000FB\n"},
      {"srec4", false, "Cannot open %s for writing.\n",
       "S0030000FC\nS306000020004198\nS70500000000FA\n"},
  };
  // An ASSERT, because the loop below indexes output_formats by the positions of this list.
  ASSERT_EQ(output_formats.size(), std::size(rows));
  for (std::size_t index = 0; index < std::size(rows); ++index) {
    const OutputFormat& format = output_formats[index];
    SCOPED_TRACE(std::string(rows[index].name));
    EXPECT_EQ(format.name, rows[index].name);
    EXPECT_EQ(format.stdout_capable, rows[index].stdout_capable);
    EXPECT_EQ(format.open_failure, rows[index].open_failure);
    const auto writer = format.create();
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(testing::play(*writer, format.name, std::nullopt,
                            {testing::at(0x2000), testing::byte(0x41)}),
              rows[index].one_byte);
  }
}

// Runs longer than the bytes a writer stores before it lays them out, split at every place by
// address changes and single bytes: each format writes them as the plain rule for one byte at
// a time says, checked here against a layout made with snprintf.
TEST(FormatRegistry, LongRunsComeOutAsSingleBytesWould) {
  const auto printed = [](const char* format, unsigned a, unsigned b = 0) {
    // snprintf returns the length of the untruncated text, so a format used here must produce
    // fewer than 32 characters.
    char text[32];
    const int length = std::snprintf(text, sizeof text, format, a, b);
    return std::string(text, static_cast<std::size_t>(length));
  };
  // 700 bytes from 0x2000, one at 0x3000, 300 from 0x4000: values 0..255 repeating.
  struct Piece {
    unsigned address;
    int count;
  };
  // None of the counts is a multiple of 16 or 32, so each piece ends in a short record: 700 is 43
  // rows of 16 and 12 over, or 21 records of 32 and 28 over.
  const Piece pieces[] = {{0x2000, 700}, {0x3000, 1}, {0x4000, 300}};
  std::vector<testing::Step> steps;
  for (const Piece& piece : pieces) {
    steps.push_back(testing::at(static_cast<std::int32_t>(piece.address)));
    // The values run past 255 and the writer has to reduce them. The piece of one byte reaches it
    // through put_byte, the longer ones through take_byte.
    steps.push_back(testing::run(0, piece.count));
  }
  std::string byte_text;
  std::string hex_text;
  std::string tdr_text;
  std::string srec_text = "S0030000FC\n";
  for (const Piece& piece : pieces) {
    for (int i = 0; i < piece.count; ++i) {
      byte_text += printed("%04x: %02x\n", piece.address + static_cast<unsigned>(i),
                           static_cast<unsigned>(i) & 0xFFu);
    }
    // Ends the partial row that the previous piece left open; a full row has already written its
    // own line feed.
    if (!tdr_text.empty()) tdr_text += "\n";
    for (int first = 0; first < piece.count; first += 16) {
      const int count = std::min(16, piece.count - first);
      const unsigned address = piece.address + static_cast<unsigned>(first);
      hex_text += printed(":%02X%04X00", static_cast<unsigned>(count), address);
      // Covers the count, both address bytes and the data; the record type is 00 and adds nothing.
      unsigned sum = static_cast<unsigned>(count) + (address >> 8) + (address & 0xFFu);
      tdr_text += printed("%06x: ", address + 0x10000u);
      for (int i = first; i < first + count; ++i) {
        hex_text += printed("%02X", static_cast<unsigned>(i) & 0xFFu);
        tdr_text += printed("%02x ", static_cast<unsigned>(i) & 0xFFu);
        sum += static_cast<unsigned>(i) & 0xFFu;
      }
      // Two's complement of the sum. The single 00 at 0x3000 sums to 01 + 30 = 31, which gives CF.
      hex_text += printed("%02X\n", (0u - sum) & 0xFFu);
      if (count == 16) tdr_text += "\n";
    }
    for (int first = 0; first < piece.count; first += 32) {
      const int count = std::min(32, piece.count - first);
      const unsigned address = piece.address + static_cast<unsigned>(first);
      // The length field also counts two address bytes and the checksum, so a full record of 32
      // shows 23 hex.
      srec_text += printed("S1%02X%04X", static_cast<unsigned>(count) + 3, address);
      unsigned sum = static_cast<unsigned>(count) + 3 + (address >> 8) + (address & 0xFFu);
      for (int i = first; i < first + count; ++i) {
        srec_text += printed("%02X", static_cast<unsigned>(i) & 0xFFu);
        sum += static_cast<unsigned>(i) & 0xFFu;
      }
      // One's complement here, unlike the hex records: the single 00 at 0x3000 sums to 04 + 30 =
      // 34, which gives CB.
      srec_text += printed("%02X\n", ~sum & 0xFFu);
    }
  }
  srec_text += "S9030000FC\n";
  hex_text += ":00000001FF\n";
  tdr_text += "\n";  // the last piece ends in a partial line
  // Each number is a row of output_formats: hex, tdr, byte and srec2.
  const std::pair<std::size_t, const std::string*> expected[] = {
      {0, &hex_text}, {1, &tdr_text}, {2, &byte_text}, {4, &srec_text}};
  for (const auto& [index, text] : expected) {
    const auto writer = output_formats[index].create();
    EXPECT_EQ(testing::play(*writer, output_formats[index].name, std::nullopt, steps), *text)
        << output_formats[index].name;
  }
}

struct SelectCase {
  std::optional<std::string> name;
  std::size_t row;
  std::string warning;
};

TEST(FormatRegistry, SelectsByExactNameOrFallsBackToHex) {
  // No name at all selects row 0 silently, while an empty name warns. Prefixes, extensions,
  // trailing blanks and other letter case do not match, and "%s%n" must appear in the warning as
  // plain text.
  const SelectCase cases[] = {
      {std::nullopt, 0, ""},
      {"hex", 0, ""},
      {"tdr", 1, ""},
      {"byte", 2, ""},
      {"od", 3, ""},
      {"srec2", 4, ""},
      {"srec3", 5, ""},
      {"srec4", 6, ""},
      {"HEX", 0, "warning: no format \"HEX\", using \"hex\"\n"},
      {"Srec3", 0, "warning: no format \"Srec3\", using \"hex\"\n"},
      {"", 0, "warning: no format \"\", using \"hex\"\n"},
      {"srec", 0, "warning: no format \"srec\", using \"hex\"\n"},
      {"srec22", 0, "warning: no format \"srec22\", using \"hex\"\n"},
      {"od ", 0, "warning: no format \"od \", using \"hex\"\n"},
      {"%s%n", 0, "warning: no format \"%s%n\", using \"hex\"\n"},
  };
  for (const SelectCase& c : cases) {
    SCOPED_TRACE(c.name.value_or("(none)"));
    // A fresh sink for each case, so that the comparison also proves nothing is written for a name
    // that matches.
    TextSink err;
    EXPECT_EQ(select_output_format(c.name, err), c.row);
    EXPECT_EQ(err.text(), c.warning);
  }
}

TEST(FormatRegistry, PrintsTheNamesInTableOrder) {
  TextSink err;
  print_format_names(err);
  EXPECT_EQ(err.text(), "\tfmt is one of:hex, tdr, byte, od, srec2, srec3, srec4.\n");
}

// Leading white space and one sign are accepted, then digits up to the first other character, so
// "0x10" stops at the x and gives 0. Without digits the result is 0, and values outside 32 bits
// stop at the nearest limit instead of wrapping.
TEST(FormatRegistry, ParsesTheFormatArgumentAsADecimalInteger) {
  constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
  const struct {
    std::string_view text;
    std::int32_t value;
  } cases[] = {
      {"100", 100},
      {"0", 0},
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"+", 0},
      {"0x10", 0},
      {"12abc", 12},
      {"007", 7},
      {"+7", 7},
      {"-42", -42},
      {" \t\n\v\f\r-42x", -42},
      {"- 5", 0},
      {"--5", 0},
      {"5 6", 5},
      {"2147483647", max},
      {"2147483648", max},
      {"-2147483648", min},
      {"-2147483649", min},
      {"99999999999999999999999999", max},
      {"-99999999999999999999999999", min},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(parse_format_argument(c.text), c.value);
  }
}

}  // namespace
}  // namespace tarvik
