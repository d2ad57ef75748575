#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "driver/in_memory.h"

namespace tarvik {
namespace {

// Both texts are compared whole, so a row also fixes the order of its bytes and messages. An error
// that stops the run leaves the object empty, while a counted one, such as a value that is too
// wide, still leaves the truncated bytes.
struct Row {
  std::string source;
  std::string object;       // byte format: "address: byte" per line
  std::string diagnostics;  // empty for a clean run, which then has exit status 0
};

void check(const Row& row) {
  // The checks do not stop at a failure, so one bad row shows all its differences and the rows
  // after it still run.
  const AssembleResult result = assemble_in_memory(row.source, "byte");
  EXPECT_EQ(result.object, row.object) << row.source;
  EXPECT_EQ(result.diagnostics, row.diagnostics) << row.source;
  EXPECT_EQ(result.exit_status, row.diagnostics.empty() ? 0 : 1) << row.source;
}

TEST(Directives, Data) {
  // A byte may be -127 to 255: -128 is laid down as 80 but reported. Words go high byte first. The
  // star is the address where its statement begins, so both items of the first .dw give 2000, and
  // the next line, four bytes on, gives 2004.
  const Row rows[] = {
      {".db \"AB\", 1, \"C\"\n", "2000: 41\n2001: 42\n2002: 01\n2003: 43\n", ""},
      {".db \"\"\n.db 9\n", "2000: 09\n", ""},
      {".db \"\xC4\xFF\"\n", "2000: c4\n2001: ff\n", ""},
      {".db 255, -1, -127\n", "2000: ff\n2001: ff\n2002: 81\n", ""},
      {".db 256\n", "2000: 00\n", "line: 1, Expression greater than 8-bits.\n"},
      {".db -128\n", "2000: 80\n", "line: 1, Expression greater than 8-bits.\n"},
      {".dw 0x1234, -1\n", "2000: 12\n2001: 34\n2002: ff\n2003: ff\n", ""},
      {".dw -32768\n", "2000: 80\n2001: 00\n", "line: 1, Expression greater than 16-bits.\n"},
      {".dw 0x12345\n", "2000: 23\n2001: 45\n", "line: 1, Expression greater than 16-bits.\n"},
      {".dw *, *\n.dw *\n", "2000: 20\n2001: 00\n2002: 20\n2003: 00\n2004: 20\n2005: 04\n", ""},
      {".DB 1\n.Byte 2\n.WORD 3\n. dw 4\n",
       "2000: 01\n2001: 02\n2002: 00\n2003: 03\n2004: 00\n2005: 04\n", ""},
      {".db \"A\" \"B\"\n", "", "line: 1, syntax error.\n"},
      {".dw \"AB\"\n", "", "line: 1, syntax error.\n"},
      {".db\n", "", "line: 1, syntax error.\n"},
  };
  for (const Row& row : rows) check(row);
}

TEST(Directives, OriginAndSkip) {
  // The counter itself must stay within 16 bits, not just the bytes: one byte at FFFE moves it to
  // FFFF and passes, but one at FFFF would move it to 10000 and stops the run. Skipped space emits
  // nothing yet counts as covered, so .skip 4 followed by an origin of 2002 is an overlap.
  const Row rows[] = {
      {". org 0x100\n.db 1\n.Org 0x200\n.db 2\n", "0100: 01\n0200: 02\n", ""},
      {"buf: .skip 16\n.db 1\n.dw buf\n", "2010: 01\n2011: 20\n2012: 00\n", ""},
      {".skip 0\n.db 1\n", "2000: 01\n", ""},
      {".skip -1\n", "", "line: 1, Skip count is negative.\n"},
      {".skip -32768\n", "", "line: 1, Value greater than 16-bits.\n"},
      {".org 0x10000\n", "", "line: 1, Value greater than 16-bits.\n"},
      {".org -32768\n", "", "line: 1, Value greater than 16-bits.\n"},
      {".org -1\n", "", "line: 1, Location counter has exceeded 16-bits.\n"},
      {".org later\nlater:\n", "", "line: 1, Expression is undefined in pass 1.\n"},
      {".org later junk\nlater:\n", "", "line: 1, syntax error.\n"},
      {".org 1, 2\n", "", "line: 1, syntax error.\n"},
      // 0Bh is the timer 0 vector, 0B0h is P3: hexadecimal, whatever the 0B in front suggests.
      {".org 0Bh\nmov 0B0h, #0B8h\n", "000b: 75\n000c: b0\n000d: b8\n", ""},
      // Moving back is allowed as long as no address is covered twice.
      {".org 0x3000\n.db 1\n.org 0x2000\n.db 2\n", "3000: 01\n2000: 02\n", ""},
      {".db 1\n.org 0x2000\n.db 2\n", "2000: 01\n2000: 02\n",
       "line: 3, Location counter overlaps.\n"},
      {".skip 4\n.org 0x2002\n.db 1\n", "2002: 01\n", "line: 3, Location counter overlaps.\n"},
      {".org 0xFFFE\n.db 1\n", "fffe: 01\n", ""},
      {".org 0xFFFF\n.db 1\n", "", "line: 2, Location counter has exceeded 16-bits.\n"},
      {".org 0xFFFF\n.equ x, 1\n\n", "", ""},
      {".org 0xFFFD\n.db 1, 2, 3\n", "", "line: 2, Location counter has exceeded 16-bits.\n"},
      {".org 0xFFF0\n.skip 16\n", "", "line: 2, Location counter has exceeded 16-bits.\n"},
  };
  for (const Row& row : rows) check(row);
}

TEST(Directives, EquFlagAndEnd) {
  // A .flag in RAM becomes (byte - 0x20) * 8 + bit: 0x20.3 gives 3 and 0x2F.7 gives 15 * 8 + 7 =
  // 127, or 7f. P1 is at 90 hex, so its bit 3 is 93. An .equ refuses a name that already has a
  // value, even the same one.
  const Row rows[] = {
      {".equ x, 0x12345678\n.dw x >> 16, x & 0xFFFF\n", "2000: 12\n2001: 34\n2002: 56\n2003: 78\n",
       ""},
      {".equ x, 5\n.equ x, 5\n", "", "line: 2, Attempt to redefine symbol: x.\n"},
      {".equ acc, 5\n", "", "line: 1, Attempt to redefine symbol: ACC.\n"},
      {".equ v, later\nlater:\n", "", "line: 1, Expression is undefined in pass 1.\n"},
      {".equ v, 1 junk\n", "", "line: 1, syntax error.\n"},
      {".equ v 1\n", "", "line: 1, syntax error.\n"},
      {".flag f, 0x20.3\n.flag g, 0x2F.7\n.flag led, P1.3\n.db f, g, led\n",
       "2000: 03\n2001: 7f\n2002: 93\n", ""},
      {".flag h, 0x30.0\n", "", "line: 1, Invalid bit addressable RAM location.\n"},
      {".flag k, 0x100.0\n", "",
       "line: 1, Bit address exceeds 8-bits.\nline: 1, Invalid bit addressable RAM location.\n"},
      {".flag m, 0x20\n", "", "line: 1, syntax error.\n"},
      {".flag m, 0x20 + 1.0\n", "", "line: 1, syntax error.\n"},
      {".flag n, nowhere.1\n", "", "line: 1, Symbol nowhere must be defined in pass 1.\n"},
      {".flag n, later.1\nlater:\n", "", "line: 1, Symbol later must be defined in pass 1.\n"},
      // .flag replaces any value silently, a predefined name's included.
      {".flag acc, 0x20.1\n.db acc\n", "2000: 01\n", ""},
      {".flag p, 0x20.1\n.flag p, 0x20.2\n.db p\n", "2000: 02\n", ""},
      // Above its first .flag the second pass sees a name with its value from the end of
      // the first pass; a label replaced by .flag keeps the replacement there too.
      {".db f\n.flag f, 0x20.1\n.flag f, 0x20.2\n", "2000: 02\n", ""},
      {"x: .db x & 0xFF\n.flag x, 0x20.5\n", "2000: 05\n", ""},
      // The lines after .end are assembled.
      {".db 1\n.end\n.db 2\n", "2000: 01\n2001: 02\n", ""},
      {".end 5\n", "", "line: 1, syntax error.\n"},
  };
  for (const Row& row : rows) check(row);
}

TEST(Directives, DataLineLongerThanTheListingBuffer) {
  std::string source = ".db 0";
  // The text already holds item 0, so this brings the line to 1100 bytes.
  for (int i = 1; i < 1100; ++i) source += ",1";
  source += "\n.db 2\n";
  const AssembleResult result = assemble_in_memory(source, "byte");
  EXPECT_EQ(result.diagnostics, "");
  // One line per byte: 1100 from the long line and one from the line after it.
  EXPECT_EQ(std::count(result.object.begin(), result.object.end(), '\n'), 1101);
  // 1100 is 44C hex, so the next byte lands at 2000 + 44C. It shows that the bytes the listing
  // leaves out still move the counter.
  EXPECT_NE(result.object.find("244c: 02\n"), std::string::npos);
  // 1024 bytes on 256 full rows, the text alone on the next one, then the next line.
  EXPECT_EQ(std::count(result.listing.begin(), result.listing.end(), '\n'), 258);
  // The expected last line is 25 characters long with its newline.
  EXPECT_EQ(result.listing.substr(result.listing.size() - 25), "244C: 02           .db 2\n");
}

TEST(Directives, SymbolsDefinedBeforeTheFirstLine) {
  AssembleOptions options;
  options.format_name = "byte";
  // The later of two for one name counts, in any case; a predefined name keeps its value.
  options.definitions = {{"size", 5}, {"SIZE", 7}, {"P1", 3}, {"neg", -2}};
  const AssembleResult result =
      assemble_in_memory("\t.db size, p1, neg\n\t.if SiZe - 7\n\t.db 1\n\t.endif\n", options);
  EXPECT_EQ(result.diagnostics, "");
  EXPECT_EQ(result.object, "2000: 07\n2001: 90\n2002: fe\n");
  // Defined before the first line, a name may not be defined again.
  const AssembleResult again = assemble_in_memory("size:\tnop\n", options);
  EXPECT_EQ(again.diagnostics, "line: 1, Attempt to redefine symbol: SIZE.\n");
}

}  // namespace
}  // namespace tarvik
