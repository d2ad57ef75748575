// The editor form of the diagnostics and their records: file, line, column, the source line
// with a caret, and that the plain form stays as it was.

#include <gtest/gtest.h>

#include <string>

#include "base/diagnostics.h"
#include "driver/in_memory.h"

namespace tarvik {
namespace {

AssembleResult assemble_as(const std::string& source, DiagnosticForm form,
                           const std::string& file_name = "prog.asm") {
  AssembleOptions options;
  options.format_name = "byte";
  options.diagnostic_form = form;
  options.file_name = file_name;
  // The warnings that the editor form reports besides, and the errors after the first, have
  // tests of their own.
  options.warnings = WarningMode::off;
  options.keep_going = false;
  return assemble_in_memory(source, options);
}

TEST(DiagnosticForm, FileLineColumnThenTheLineAndACaret) {
  const AssembleResult r = assemble_as(".db 1\n  .db 2, 09\n", DiagnosticForm::gnu);
  EXPECT_EQ(r.diagnostics,
            "prog.asm:2:11: error: '9' is not an octal digit: a number that begins with 0 is "
            "octal, so leave the 0 out for decimal\n"
            "  .db 2, 09\n"
            "          ^\n");
  EXPECT_EQ(r.exit_status, 1);
}

TEST(DiagnosticForm, ATabIsOneColumnAndTheCaretLineKeepsIt) {
  // The column counts the tab as one; the caret line repeats the tab so that the caret
  // stands under the digit however wide the tab is shown.
  const AssembleResult r = assemble_as("\t.db\t1F\n", DiagnosticForm::gnu);
  EXPECT_EQ(r.diagnostics,
            "prog.asm:1:7: error: 'F' is not a decimal digit: write hexadecimal as 0x1F or 01Fh\n"
            "\t.db\t1F\n"
            "\t   \t ^\n");
}

TEST(DiagnosticForm, PlainFormIsUnchangedAndRecordsCarryTheDetail) {
  const std::string source = ".db 1\n.db \"open\n";
  const AssembleResult plain = assemble_as(source, DiagnosticForm::plain);
  EXPECT_EQ(plain.diagnostics, "line: 2, String terminated improperly..\n");
  ASSERT_EQ(plain.records.size(), 1u);
  const DiagnosticRecord& record = plain.records[0];
  EXPECT_EQ(record.file, "prog.asm");
  EXPECT_EQ(record.line, 2);
  EXPECT_EQ(record.column, 5);
  EXPECT_EQ(record.severity, Severity::fatal);
  EXPECT_EQ(record.message, "unterminated string: no closing '\"' on its line");
  EXPECT_EQ(record.hint, "a string ends on the line where it begins");
  // The string runs to the end of its line.
  EXPECT_EQ(record.end_column, 10);
  EXPECT_TRUE(record.fixes.empty());
  // The editor form writes the same record as text, the range underlined.
  EXPECT_EQ(assemble_as(source, DiagnosticForm::gnu).diagnostics,
            "prog.asm:2:5: error: unterminated string: no closing '\"' on its line: a string "
            "ends on the line where it begins\n"
            ".db \"open\n"
            "    ^~~~~\n");
}

TEST(DiagnosticForm, EachFixIsAFixItLineAsGccWritesIt) {
  // The blank before '#' becomes ", ": columns 7 up to 8, the file and text as C strings.
  const std::string source = "\tmov a #1\n";
  const AssembleResult gnu = assemble_as(source, DiagnosticForm::gnu, "my \"prog\".asm");
  EXPECT_EQ(gnu.diagnostics,
            "my \"prog\".asm:1:8: error: expected ',' after the first operand: write 'mov a, "
            "#1'\n"
            "\tmov a #1\n"
            "\t      ^\n"
            "fix-it:\"my \\\"prog\\\".asm\":{1:7-1:8}:\", \"\n");
  ASSERT_EQ(gnu.records.size(), 1u);
  const DiagnosticRecord& record = gnu.records[0];
  EXPECT_EQ(record.column, 8);
  EXPECT_EQ(record.end_column, 9);
  ASSERT_EQ(record.fixes.size(), 1u);
  EXPECT_EQ(record.fixes[0].column, 7);
  EXPECT_EQ(record.fixes[0].end_column, 8);
  EXPECT_EQ(record.fixes[0].text, ", ");
  // A fix that deletes has an empty text; the plain form says nothing of either.
  const AssembleResult plus = assemble_as("\tmov a, #+1\n", DiagnosticForm::gnu);
  EXPECT_NE(plus.diagnostics.find("fix-it:\"prog.asm\":{1:10-1:11}:\"\"\n"), std::string::npos)
      << plus.diagnostics;
  EXPECT_EQ(assemble_as("\tmov a, #+1\n", DiagnosticForm::plain).diagnostics,
            "line: 1, syntax error.\n");
}

TEST(DiagnosticForm, CountedErrorsAreStillCountedAndTheRunGoesOn) {
  // Each counted error is reported in the form; the object is complete, the status 1.
  const std::string source = ".db 1\n\t.org 0x100\n.db 2\n.org 0x100\n.db 3\n";
  const AssembleResult plain = assemble_as(source, DiagnosticForm::plain);
  const AssembleResult gnu = assemble_as(source, DiagnosticForm::gnu);
  EXPECT_EQ(plain.diagnostics, "line: 5, Location counter overlaps.\n");
  // Reported after its line was read: it points at the statement.
  EXPECT_EQ(gnu.diagnostics,
            "prog.asm:5:1: error: address 0100h is filled already, by line 3: each address "
            "holds one byte: move this .org, or the code above it\n"
            ".db 3\n"
            "^\n");
  EXPECT_EQ(gnu.object, plain.object);
  EXPECT_EQ(gnu.listing, plain.listing);
  EXPECT_EQ(gnu.exit_status, plain.exit_status);
}

TEST(DiagnosticForm, EveryRunGivesTheSameBytesInBothForms) {
  // The form changes only the text of the diagnostics: the bytes, listing and exit status of
  // clean runs, counted errors and fatal ones are the same.
  const std::string sources[] = {
      "nop\n",
      ".db 300, 1\n.dw 70000\n",
      "mov a, @r2\nsjmp far\n.skip 200\nfar: nop\n",
      ".db 1\nljmp nowhere\n",
      "mvo a, #1\n",
      "",
  };
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    const AssembleResult plain = assemble_as(source, DiagnosticForm::plain);
    const AssembleResult gnu = assemble_as(source, DiagnosticForm::gnu);
    EXPECT_EQ(gnu.object, plain.object);
    EXPECT_EQ(gnu.listing, plain.listing);
    EXPECT_EQ(gnu.exit_status, plain.exit_status);
    EXPECT_EQ(gnu.error_count, plain.error_count);
    ASSERT_EQ(gnu.records.size(), plain.records.size());
    // One "FILE:LINE:COLUMN: error: " line, the source line and the caret per diagnostic.
    std::size_t heads = 0;
    for (std::size_t at = gnu.diagnostics.find("prog.asm:"); at != std::string::npos;
         at = gnu.diagnostics.find("\nprog.asm:", at + 1)) {
      ++heads;
    }
    EXPECT_EQ(heads, plain.records.size());
  }
}

TEST(DiagnosticForm, ALineWithoutAColumnAndAnEmptyFileName) {
  // The empty program fails at the end of the input, on an empty line 1.
  const AssembleResult r = assemble_as("", DiagnosticForm::gnu, "");
  EXPECT_EQ(r.diagnostics.substr(0, r.diagnostics.find('\n')).substr(0, 13), "<source>:1:1:");
  ASSERT_EQ(r.records.size(), 1u);
  EXPECT_EQ(r.records[0].file, "");
  EXPECT_EQ(r.records[0].column, 1);
}

TEST(DiagnosticForm, SourceLineView) {
  struct Row {
    std::string source;
    std::size_t line_start;
    std::size_t offset;
    std::string text;
    int column;
  };
  const Row rows[] = {
      {"abc\ndef\n", 4, 5, "def", 2},
      {"abc\r\n", 0, 3, "abc", 4},  // the carriage return is no part of the line
      {"a\x01"
       "b\n",
       0, 2,
       "a\x01"
       "b",
       3},                           // a control character is a column
      {"\tx", 0, 1, "\tx", 2},       // a tab is one column
      {"abc", 0, 3, "abc", 4},       // past the end of the last line
      {"abc\ndef", 4, 1, "def", 1},  // before the line: its first column
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.source);
    const SourceLineView view = view_source_line(row.source, row.line_start, row.offset);
    EXPECT_EQ(std::string_view(row.source).substr(view.start, view.length), row.text);
    EXPECT_EQ(view.column, row.column);
  }
}

// A long line is shown as a window around the column: the caret stays under the character it
// points at, and "..." stands where the line was cut.
TEST(DiagnosticForm, ALongLineIsShownAroundItsColumn) {
  struct Row {
    const char* what;
    std::string source;
    std::string pointed;  // what the caret must stand under
    bool cut_before;
    bool cut_after;
  };
  const std::string filler(300, 'x');
  const Row rows[] = {
      {"at the start", ".db 09 ; " + filler + "\n", "9", false, true},
      {"at the end", ".db 1, " + std::string(200, ' ') + "09\n", "9", true, false},
      {"in the middle of a long line", ".db " + std::string(200, ' ') + "09 ; " + filler + "\n",
       "9", true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const AssembleResult r = assemble_as(row.source, DiagnosticForm::gnu);
    const std::size_t first = r.diagnostics.find('\n');
    const std::size_t second = r.diagnostics.find('\n', first + 1);
    ASSERT_NE(second, std::string::npos) << r.diagnostics;
    const std::string shown = r.diagnostics.substr(first + 1, second - first - 1);
    const std::string caret =
        r.diagnostics.substr(second + 1, r.diagnostics.find('\n', second + 1) - second - 1);
    EXPECT_LE(shown.size(), source_window_bytes + 6);
    EXPECT_EQ(shown.starts_with("..."), row.cut_before) << shown;
    EXPECT_EQ(shown.ends_with("..."), row.cut_after) << shown;
    ASSERT_FALSE(caret.empty());
    EXPECT_EQ(caret.back(), '^');
    ASSERT_LT(caret.size() - 1, shown.size());
    EXPECT_EQ(shown.substr(caret.size() - 1, row.pointed.size()), row.pointed) << shown << "\n"
                                                                               << caret;
  }
}

// The editor form and the records take the first 1,000 diagnostics and then count the rest in
// one line and one record; the plain form writes every one.
TEST(DiagnosticForm, TheEditorFormAndTheRecordsAreCapped) {
  std::string source = ".org 0\n.db 1/0";
  for (int i = 1; i < 1500; ++i) source += ",1/0";
  source += "\n";
  const AssembleResult gnu = assemble_as(source, DiagnosticForm::gnu);
  const AssembleResult plain = assemble_as(source, DiagnosticForm::plain);
  ASSERT_EQ(gnu.records.size(), Diagnostics::max_shown_diagnostics + 1);
  EXPECT_EQ(gnu.records.back().message, "500 more diagnostics are not shown");
  EXPECT_EQ(gnu.records.back().line, 0);
  // Each division is pointed at by its '/'.
  EXPECT_EQ(gnu.records[999].column, 6 + 999 * 4);
  std::size_t heads = 0;
  for (std::size_t at = gnu.diagnostics.find("prog.asm:2:"); at != std::string::npos;
       at = gnu.diagnostics.find("\nprog.asm:2:", at + 1)) {
    ++heads;
  }
  EXPECT_EQ(heads, Diagnostics::max_shown_diagnostics);
  EXPECT_TRUE(gnu.diagnostics.ends_with("prog.asm: note: 500 more diagnostics are not shown\n"))
      << gnu.diagnostics.substr(gnu.diagnostics.size() - 200);
  std::size_t lines = 0;
  for (const char c : plain.diagnostics) lines += c == '\n' ? 1 : 0;
  EXPECT_EQ(lines, 1500u);
  EXPECT_EQ(plain.error_count, 1500);
  // The fatal diagnostic that ends a run comes after the cap all the same.
  const AssembleResult fatal = assemble_as(source + "mov a,\n", DiagnosticForm::gnu);
  ASSERT_EQ(fatal.records.size(), Diagnostics::max_shown_diagnostics + 2);
  EXPECT_EQ(fatal.records[Diagnostics::max_shown_diagnostics].severity, Severity::fatal);
  EXPECT_EQ(fatal.records[Diagnostics::max_shown_diagnostics].line, 3);
  EXPECT_NE(fatal.diagnostics.find("prog.asm:3:"), std::string::npos);
  // A run with fewer diagnostics than the cap says nothing more.
  const AssembleResult few = assemble_as(".org 0\n.db 1/0\n", DiagnosticForm::gnu);
  EXPECT_EQ(few.diagnostics.find("more diagnostics"), std::string::npos);
  EXPECT_EQ(few.records.size(), 1u);
}

}  // namespace
}  // namespace tarvik
