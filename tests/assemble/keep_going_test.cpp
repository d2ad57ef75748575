// A run that goes on after its fatal errors (the editor form and the web API): every error
// in one run, no follow-on errors, and the outcome of a run that its first error ended.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/in_memory.h"

namespace tarvik {
namespace {

AssembleResult assemble_with(const std::string& source, bool keep_going,
                             DiagnosticForm form = DiagnosticForm::gnu) {
  AssembleOptions options;
  options.diagnostic_form = form;
  options.file_name = "prog.asm";
  options.keep_going = keep_going;
  options.warnings = WarningMode::off;
  return assemble_in_memory(source, options);
}

/// The editor form of an Intel-style program, as the page sends one.
AssembleOptions intel_editor_options() {
  AssembleOptions options;
  options.diagnostic_form = DiagnosticForm::gnu;
  options.file_name = "prog.a51";
  options.syntax = Syntax::intel;
  return options;
}

struct Place {
  int line;
  int column;
  std::string message;
};

std::vector<Place> places_of(const AssembleResult& result) {
  std::vector<Place> places;
  for (const DiagnosticRecord& record : result.records) {
    places.push_back({record.line, record.column, record.message});
  }
  return places;
}

void expect_places(const AssembleResult& result, const std::vector<Place>& expected) {
  const std::vector<Place> actual = places_of(result);
  ASSERT_EQ(actual.size(), expected.size()) << result.diagnostics;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(actual[i].line, expected[i].line);
    EXPECT_EQ(actual[i].column, expected[i].column);
    EXPECT_EQ(actual[i].message, expected[i].message);
  }
}

// Five mistakes of both passes; the label on the line with a mistake is not reported again
// where it is used.
const std::string five_mistakes =
    "\t.org 0\n"
    "\tmvo a, #1\n"
    "loop:\tmov r0, r1\n"
    "\tsjmp lopp\n"
    "\tsetb p1.8\n"
    "\tmov a, #300\n"
    "\tdjnz r7, loop\n";

TEST(KeepGoing, EveryMistakeOnceAndTheOutcomeOfTheFirst) {
  const AssembleResult going = assemble_with(five_mistakes, true);
  const AssembleResult stopping = assemble_with(five_mistakes, false);
  // The first pass's errors, then those that only the second pass finds.
  expect_places(going, {
                           {2, 2, "unknown instruction 'mvo'"},
                           {3, 15, "MOV has no form 'mov r0, r1'"},
                           {5, 10, "bit number 8 is outside 0..7"},
                           {4, 7, "undefined symbol 'lopp'"},
                           {6, 10, "value 300 is outside -127..255"},
                       });
  expect_places(stopping, {{2, 2, "unknown instruction 'mvo'"}});
  // The run fails as the first error made it fail.
  EXPECT_EQ(going.exit_status, 1);
  EXPECT_FALSE(going.completed);
  EXPECT_EQ(going.object, stopping.object);
  EXPECT_EQ(going.listing, stopping.listing);
  EXPECT_EQ(going.error_count, 5);
  // The plain form stops at the first, as it always did.
  const AssembleResult plain = assemble_with(five_mistakes, false, DiagnosticForm::plain);
  EXPECT_EQ(plain.diagnostics, "line: 2, syntax error.\n");
  EXPECT_EQ(assemble_in_memory(five_mistakes).diagnostics, plain.diagnostics);
}

TEST(KeepGoing, SecondPassErrorsStopTheListingAndTheObjectWhereTheFirstDid) {
  const std::string source = "\t.org 0\n\tnop\n\tljmp one\n\tnop\n\tljmp two\n\t.db 1\n";
  const AssembleResult going = assemble_with(source, true);
  const AssembleResult stopping = assemble_with(source, false);
  expect_places(going, {{3, 7, "undefined symbol 'one'"}, {5, 7, "undefined symbol 'two'"}});
  EXPECT_EQ(going.object, stopping.object);
  EXPECT_EQ(going.listing, stopping.listing);
  EXPECT_EQ(going.exit_status, 1);
  EXPECT_EQ(going.error_count, 2);
}

TEST(KeepGoing, NamesDefinedOnAFailedLineRaiseNoFollowOnErrors) {
  struct Case {
    const char* what;
    std::string source;
    std::vector<Place> places;
  };
  const Case cases[] = {
      {"a label",
       "\t.org 0\nhere:\tmov a, #08\n\tsjmp here\n\tljmp here\n",
       {{2, 16, "'8' is not an octal digit"}}},
      {"an .equ name",
       "\t.equ size, 1G\n\t.skip size\n\tmov a, #size\n",
       {{1, 13, "'1G' is not a number"}}},
      {"a .flag name",
       "\t.flag led, 30h.1\n\tsetb led\n",
       {{1, 13, "the byte at 30h has no bit addresses"}}},
      {"an .if that fails keeps its block",
       "\t.if later\n\tnop\n\t.else\n\tnop\n\t.endif\nlater:\n",
       {{1, 6,
         "'later' is not defined above this line, so the expression is undefined in pass 1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AssembleResult r = assemble_with(c.source, true);
    expect_places(r, c.places);
    EXPECT_EQ(r.exit_status, 1);
  }
}

TEST(KeepGoing, EachKindOfLineEndIsFoundAgain) {
  // Lexical errors that stop in the middle of a token, a string that runs to its line's end,
  // a character constant that reads past it, and a last line without a line feed.
  const std::string source =
      "\t.db \"abc\n"
      "\t.db 'a\n"
      "\tmov a, #'\n"
      "\t.db 19h, 0FFx, 2\n"
      "\tmvo";
  const AssembleResult r = assemble_with(source, true);
  expect_places(r, {
                       {1, 6, "unterminated string: no closing '\"' on its line"},
                       {2, 6, "a character constant holds one character between two quotes"},
                       {3, 10, "a character constant holds one character between two quotes"},
                       {4, 12, "'F' is not an octal digit"},
                       {5, 2, "unknown instruction 'mvo'"},
                   });
}

TEST(KeepGoing, IncludedFilesAreEnteredAgainInTheSecondPass) {
  struct Files final : IncludeResolver {
    std::string read(const std::string& path, SourceFile& file) const override {
      if (path != "defs.inc") return "Cannot open include file: " + path;
      file.text = "\tljmp nowhere\n\t.db 1\n";
      file.identity = {1, 1};
      return {};
    }
  } files;
  AssembleOptions options;
  options.diagnostic_form = DiagnosticForm::gnu;
  options.keep_going = true;
  options.warnings = WarningMode::off;
  options.file_name = "prog.asm";
  options.includes = &files;
  const std::string source =
      "\t.include \"missing.inc\"\n\tmvo\n\t.include \"defs.inc\"\n\tljmp gone\n";
  const AssembleResult r = assemble_in_memory(source, options);
  ASSERT_EQ(r.records.size(), 4u) << r.diagnostics;
  EXPECT_EQ(r.records[0].message, "Cannot open include file: missing.inc");
  EXPECT_EQ(r.records[1].line, 2);
  EXPECT_EQ(r.records[2].file, "defs.inc");
  EXPECT_EQ(r.records[2].message, "undefined symbol 'nowhere'");
  EXPECT_EQ(r.records[3].file, "prog.asm");
  EXPECT_EQ(r.records[3].line, 4);
}

TEST(KeepGoing, FiftyErrorsThenHowManyMore) {
  std::string source;
  for (int i = 0; i < 63; ++i) source += "\tmvo\n";
  const AssembleResult r = assemble_with(source, true);
  ASSERT_EQ(r.records.size(), 51u);
  EXPECT_EQ(r.records[49].line, 50);
  EXPECT_EQ(r.records[50].line, 0);
  EXPECT_EQ(r.records[50].message, "13 more errors not shown");
  EXPECT_EQ(r.error_count, 63);
  EXPECT_TRUE(r.diagnostics.ends_with(
      "\tmvo\n\t^~~\nfix-it:\"prog.asm\":{50:2-50:5}:\"mov\"\nprog.asm: note: 13 more errors not "
      "shown\n"))
      << r.diagnostics;
  // The plain text of the web API says it in its own form.
  const AssembleResult plain = assemble_with(source, true, DiagnosticForm::plain);
  EXPECT_TRUE(plain.diagnostics.ends_with("line: 50, syntax error.\n13 more errors not shown.\n"))
      << plain.diagnostics;
}

TEST(KeepGoing, IntelStyleLinesGoOnAsWell) {
  const AssembleOptions options = intel_editor_options();
  const AssembleResult r =
      assemble_in_memory("\tORG 0\n\tMVO A, #1\n\tSJMP STRAT\n\tSJMP STROT\n\tEND\n", options);
  expect_places(r, {{2, 2, "unknown instruction 'MVO'"},
                    {3, 7, "undefined symbol 'STRAT'"},
                    {4, 7, "undefined symbol 'STROT'"}});
  EXPECT_EQ(r.exit_status, 1);
}

// The line whose bytes an overlap stops keeps the addresses it filled before the overlap: a
// later line that meets one of them names it.
TEST(KeepGoing, AnOverlapKeepsTheAddressesItsLineFilledBeforeIt) {
  const AssembleResult result = assemble_with(
      "\t.org 2004h\n\tnop\n\t.org 2000h\n\t.db 1, 2, 3, 4, 5, 6\n\t.org 2001h\n\tnop\n", true);
  expect_places(result, {{4, 2, "address 2004h is filled already, by line 2"},
                         {6, 2, "address 2001h is filled already, by line 4"}});
}

// Counting errors without end tells nobody more: a run that goes on after its errors stops at
// 10,000 and says so (a 60-byte source that repeats a wrong line a million times took seconds).
TEST(KeepGoing, TenThousandErrorsStopTheRun) {
  const std::string source = "\t.rept 1000\n\t.rept 1000\n\tmvo\n\t.endm\n\t.endm\n";
  const AssembleResult r = assemble_with(source, true);
  EXPECT_EQ(r.error_count, 10000);
  EXPECT_EQ(r.exit_status, 1);
  ASSERT_EQ(r.records.size(), 52u);
  EXPECT_EQ(r.records[50].message, "9950 more errors not shown");
  EXPECT_EQ(r.records[51].message, "assembly stopped after 10000 errors");
  EXPECT_TRUE(
      r.diagnostics.ends_with("prog.asm: note: 9950 more errors not shown\nprog.asm: "
                              "note: assembly stopped after 10000 errors\n"))
      << r.diagnostics.substr(r.diagnostics.size() - 200);
  const AssembleResult plain = assemble_with(source, true, DiagnosticForm::plain);
  EXPECT_TRUE(plain.diagnostics.ends_with(
      "9950 more errors not shown.\nassembly stopped after 10000 errors.\n"));
  // Without going on, the first error ends the run as it always did.
  const AssembleResult first = assemble_with(source, false, DiagnosticForm::plain);
  EXPECT_EQ(first.exit_status, 1);
  EXPECT_EQ(std::count(first.diagnostics.begin(), first.diagnostics.end(), '\n'), 1)
      << first.diagnostics;
}

// A line of a macro's expansion is told apart from the line of the file that has its number,
// and a warning of the first pass hides no error of the second: each error below is reported,
// and the run fails as the plain form's does.
TEST(KeepGoing, ExpansionLinesAndFirstPassWarningsHideNoError) {
  const AssembleOptions options = intel_editor_options();
  const std::string put = "PUT MACRO N\n\tMOV R7,#N\n\tENDM\n";
  struct Case {
    std::string source;
    std::vector<Place> places;
  };
  const Case cases[] = {
      {"$EFINE\n" + put + "\tPUT 300\n",
       {{1, 1, "Unknown control $EFINE ignored"}, {1, 10, "value 300 is outside -127..255"}}},
      {"\tMVO A, #1\n" + put + "\tPUT 300\n",
       {{1, 2, "unknown instruction 'MVO'"}, {1, 10, "value 300 is outside -127..255"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const AssembleResult r = assemble_in_memory(c.source, options);
    expect_places(r, c.places);
    EXPECT_EQ(r.exit_status, 1);
  }
}

}  // namespace
}  // namespace tarvik
