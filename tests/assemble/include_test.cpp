// .include in process, through an in-memory file system.
#include <gtest/gtest.h>

#include <string>

#include "driver/in_memory.h"
#include "scan/source_files.h"

namespace tarvik {
namespace {

AssembleResult assemble_with(const std::string& source, const MemoryIncludes& files,
                             bool with_symbols = false) {
  AssembleOptions options;
  options.file_name = "main.asm";
  options.includes = &files;
  options.with_symbols = with_symbols;
  return assemble_in_memory(source, options);
}

// The included lines stand where the directive stands, in the listing and in the line count:
// the main source's lines after the .include keep their numbers.
TEST(Include, LinesAreAssembledInPlaceAndNumberedPerFile) {
  MemoryIncludes files;
  files.add("a.inc", "\tinc a\n\t.db 300\n");
  const AssembleResult result =
      assemble_with("\tnop\n\t.include \"a.inc\"\n\tnop\n\t.db 301\n", files);
  EXPECT_EQ(result.diagnostics,
            "a.inc: line: 2, Expression greater than 8-bits.\n"
            "line: 4, Expression greater than 8-bits.\n");
  ASSERT_EQ(result.records.size(), 2u);
  EXPECT_EQ(result.records[0].file, "a.inc");
  EXPECT_EQ(result.records[0].line, 2);
  EXPECT_EQ(result.records[1].file, "main.asm");
  EXPECT_EQ(result.records[1].line, 4);
  EXPECT_EQ(result.listing,
            "2000: 00                    nop\n"
            "2001:                       .include \"a.inc\"\n"
            "2001: 04                    inc a\n"
            "2002: 2C                    .db 300\n"
            "2003: 00                    nop\n"
            "2004: 2D                    .db 301\n");
  EXPECT_EQ(result.object, ":0520000000042C002D7E\n:00000001FF\n");
}

TEST(Include, TheNameIsAStringWithItsEscapes) {
  MemoryIncludes files;
  files.add("say \"hi\"\t.inc", "\t.equ hi, 1\n");
  const AssembleResult result =
      assemble_with("\t.include \"say \\\"hi\\\"\\t.inc\"\n\tmov a,#hi\n", files);
  EXPECT_EQ(result.diagnostics, "");
  EXPECT_EQ(result.exit_status, 0);
}

// A last line that a comment ends, and blank lines, end an included file as they end the
// main source; the including file goes on with its own next line.
TEST(Include, AFileEndsWhereANewLineCouldBegin) {
  const char* const endings[] = {"", "\n", "  \t", "; last", "\tnop\n; last"};
  for (const char* ending : endings) {
    SCOPED_TRACE(testing::PrintToString(std::string(ending)));
    MemoryIncludes files;
    files.add("a.inc", ending);
    const AssembleResult result = assemble_with("\t.include \"a.inc\"\n\tinc a\n", files);
    EXPECT_EQ(result.diagnostics, "");
    EXPECT_EQ(result.exit_status, 0);
    const std::string address =
        std::string(ending).find("nop") != std::string::npos ? "2001" : "2000";
    EXPECT_TRUE(result.listing.ends_with(address + ": 04                    inc a\n"))
        << result.listing;
  }
}

TEST(Include, TheSymbolFileNamesEachDefinitionsFile) {
  MemoryIncludes files;
  files.add("lib/io.inc", "\t.include \"pins.inc\"\nput:\tret\n");
  files.add("lib/pins.inc", "\t.flag\tled, P1.0\n");
  const AssembleResult result =
      assemble_with("\t.include \"lib/io.inc\"\nMain:\tacall put\n", files, true);
  EXPECT_EQ(result.diagnostics, "");
  EXPECT_EQ(result.symbols,
            "0090 flag  led lib/pins.inc:1\n"
            "2001 label Main main.asm:2\n"
            "2000 label put lib/io.inc:2\n");
}

// An Intel-style END inside an included file ends the first pass there; the second pass still
// begins in the main source, whose definitions the symbol file names as its own, and an
// expansion there names the main source's line.
TEST(Include, TheSecondPassBeginsInTheMainSource) {
  MemoryIncludes files;
  files.add("a.inc", "X EQU 5\n NOP\n END\n");
  AssembleOptions options;
  options.file_name = "main.asm";
  options.includes = &files;
  options.with_symbols = true;
  options.syntax = Syntax::intel;
  const AssembleResult result =
      assemble_in_memory("Y EQU 3\n#define TWO 2\n MOV A,#TWO\n$INCLUDE (a.inc)\n", options);
  EXPECT_EQ(result.diagnostics, "");
  EXPECT_EQ(result.symbols, "0005 equ   X a.inc:1\n0003 equ   Y main.asm:1\n");

  // END reached in an expansion: the second pass's first expansion is named after the main
  // source's line, not after the frame the first pass ended in, which is gone.
  options.diagnostic_form = DiagnosticForm::gnu;
  const AssembleResult expanded = assemble_in_memory("#define ON 1\n&END", options);
  EXPECT_EQ(expanded.diagnostics, "");
  EXPECT_EQ(expanded.exit_status, 0);
}

TEST(Include, WithoutAFileSystemEveryIncludeIsRefused) {
  const AssembleResult result = assemble_in_memory("\tnop\n\t.include \"/etc/passwd\"\n");
  EXPECT_FALSE(result.completed);
  EXPECT_EQ(result.diagnostics, "line: 2, Cannot include /etc/passwd: this run reads no files.\n");
}

}  // namespace
}  // namespace tarvik
