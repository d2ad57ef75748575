// The second pass written from the first pass's record of the lines, against the second pass
// that parses every line again: the same object bytes at the same addresses, listing, symbol
// file, diagnostics (text, line, columns, order) and outcome, for sources whose lines the
// record holds, and for those that it sends back to the parser (values not known in the first
// pass, checks that fail, overlaps, macros and conditional blocks).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assemble/assembly.h"
#include "assemble/recording_writer.h"
#include "base/text_sink.h"
#include "scan/source_files.h"

namespace tarvik {
namespace {

struct Outcome {
  test::Placed bytes;
  std::string listing;
  std::string diagnostics;
  std::string symbols;
  std::vector<DiagnosticRecord> records;
  bool completed = false;
  int error_count = 0;
  std::size_t recorded_lines = 0;
};

/// How a run reports: the command line's plain form, whose diagnostics show no place in the
/// line, so that its first pass keeps no record of its tokens when the statement record
/// serves; with diagnostic records as well, as the web API keeps them; or going on after
/// errors in the gnu form.
enum class Reporting { plain, plain_with_records, going_on };

/// The files that a source includes, by name.
using Files = std::vector<std::pair<std::string, std::string>>;

Outcome assemble(const std::string& source, bool use_record, Reporting reporting,
                 const Files& files = {}, Syntax syntax = Syntax::standard) {
  MemoryIncludes includes;
  for (const auto& [name, text] : files) includes.add(name, text);
  test::RecordingWriter writer;
  TextSink listing;
  TextSink diagnostics;
  TextSink symbols;
  Outcome outcome;
  Assembly assembly(source, writer, &listing, diagnostics);
  assembly.set_statement_record(use_record);
  assembly.set_include_resolver(&includes);
  assembly.set_syntax(syntax);
  if (reporting != Reporting::plain) assembly.record_diagnostics(outcome.records);
  assembly.write_symbols_to(symbols);
  if (reporting == Reporting::going_on) {
    assembly.set_diagnostic_form(DiagnosticForm::gnu, "prog.asm");
    assembly.set_keep_going(true);
  }
  outcome.completed = assembly.run();
  outcome.bytes = writer.bytes;
  outcome.listing = listing.text();
  outcome.diagnostics = diagnostics.text();
  outcome.symbols = symbols.text();
  outcome.error_count = assembly.state().error_count;
  outcome.recorded_lines = assembly.recorded_lines();
  return outcome;
}

struct Row {
  const char* name;
  std::string source;
  bool recorded;  ///< Whether the record serves the second pass at all.
  Files files = {};
  Syntax syntax = Syntax::standard;
};

std::vector<Row> rows() {
  return {
      {"jumps_both_ways",
       "start:\tmov a, #LIMIT\n"
       "\tsjmp ahead\n"
       "back:\tdjnz r2, back\n"
       "\tjb ACC.3, ahead\n"
       "\tcjne a, #3, back\n"
       "\tajmp ahead\n"
       "\tljmp start\n"
       "\tjmp back\n"
       "\tjmp ahead\n"
       "\tcall sub\n"
       "ahead:\tmov dptr, #table\n"
       "\t.equ LIMIT, 12h\n"
       "sub:\tret\n"
       "table:\t.db \"ab\\tc\", 1, 'x', LIMIT + 1\n"
       "\t.dw table, ahead, 1234h\n",
       true},
      {"values_that_fail_their_checks",
       "\tmov a, #300\n"
       "\tnop\n"
       "\t.db 256, later\n"
       "\t.dw 70000\n"
       "\tmov c, 31h.1\n"
       "\tsetb 300\n"
       "\tajmp 3000h\n"
       "\tsjmp far\n"
       "\t.skip 200\n"
       "far:\tinc a\n"
       "\t.db 10 / later\n"
       "later:\tnop\n"
       "\t.db 10 / zero\n"
       "\t.equ zero, 0\n"
       "\tnop\n",
       true},
      {"an_undefined_name_ends_the_run",
       "\tnop\n"
       "\tmov a, #missing\n"
       "\tmov a, #other\n"
       "\tnop\n",
       true},
      {"flags_set_again",
       "\tsetb f\n"
       "\t.flag f, 20h.1\n"
       "\tsetb f\n"
       "\t.flag f, P1.2\n"
       "\tclr f\n"
       "\t.flag g, 22h.0\n"
       "\tcpl g\n",
       true},
      {"origins_skips_and_the_last_line",
       "; a comment alone\n"
       "\n"
       "\t.org 3000h\n"
       "top:\t.skip 3\n"
       "\t.org top + 10 ; after the gap\n"
       "\tmov\tr0,\t#'\\n'\n"
       "\t.end\n"
       "\tnop",
       true},
      {"generic_jumps_made_long",
       "\tjmp far\n"
       "\tcall far\n"
       "\t.skip 3000\n"
       "far:\tret\n",
       true},
      {"names_defined_further_down",
       "\tajmp near\n"
       "\tacall near\n"
       "\tljmp near\n"
       "\tlcall near\n"
       "\tmov dptr, #near\n"
       "\t.dw near, 5, near, big\n"
       "\tjb bits, near\n"
       "\tjnb ACC.1, near\n"
       "\tcjne a, #3, near\n"
       "\tcjne r1, #3, near\n"
       "\tdjnz r3, near\n"
       "\tdjnz 30h, near\n"
       "\tjz near\n"
       "\tmov a, #small\n"
       "\tsjmp far\n"
       "\tajmp far\n"
       "\tjc far\n"
       "\tdjnz 30h, far\n"
       "\tmov dptr, #big\n"
       "\tljmp big\n"
       "\t.dw 1, big\n"
       "\tajmp never\n"
       "\tjz never\n"
       "near:\tnop\n"
       "\t.equ big, 70000\n"
       "\t.equ small, 12\n"
       "\t.flag bits, 20h.7\n"
       "\t.skip 800h\n"
       "far:\tret\n",
       true},
      {"a_line_parsed_again_between_two_flags",
       "\t.flag f, 20h.1\n"
       "\t.db f, later + 1\n"
       "\t.flag f, P1.2\n"
       "\t.db f, later + 1\n"
       "later:\tnop\n",
       true},
      // Each fixup's check at the edge of its range, on both sides: a relative offset of +127
      // and +128, a target at the end of AJMP's page and at the start of the next, a word of
      // 65535 and 65536.
      {"fixups_at_their_limits",
       "\tsjmp r127\n"
       "\tsjmp r128\n"
       "\tdjnz 30h, d127\n"
       "\tdjnz 30h, d128\n"
       "\tajmp page_end\n"
       "\tajmp page_next\n"
       "\t.dw top, beyond\n"
       "\tljmp beyond\n"
       "\t.equ r127, 2002h + 127\n"
       "\t.equ r128, 2004h + 128\n"
       "\t.equ d127, 2007h + 127\n"
       "\t.equ d128, 200Ah + 128\n"
       "\t.equ page_end, 27FFh\n"
       "\t.equ page_next, 2800h\n"
       "\t.equ top, 65535\n"
       "\t.equ beyond, 65536\n",
       true},
      {"a_flag_replaces_a_label",
       "\tmov a, #low(here)\n"
       "here:\tmov a, #low(here)\n"
       "\tsetb P1.1\n"
       "\t.flag here, 20h.3\n"
       "\t.flag P1, 21h.0\n"
       "\tsetb here\n",
       false},
      {"overlapping_lines",
       "\tnop\n"
       "\tnop\n"
       "\t.org 2001h\n"
       "\tmov a, #1\n",
       false},
      // Blocks taken and passed over, nested, with lines parsed again inside a block taken
      // and after one passed over (a value that fails its check, a name defined further
      // down that no fixup holds), and labels on lines passed over.
      {"conditional_blocks",
       "\t.equ MODE, 2\n"
       "\t.if MODE == 2\n"
       "\tmov a, #late + 1\n"
       "\t.if 0\n"
       "skipped:\tmov a, #300\n"
       "\t.if 1\n"
       "\t.else\n"
       "\t.endif\n"
       "\t.else\n"
       "\tnop\n"
       "\t.endif\n"
       "\t.else\n"
       "\tinc a\n"
       "\t.endif\n"
       "\t.if MODE\n"
       "\t.db late, 2\n"
       "\t.else\n"
       "\t.db 999\n"
       "\t.endif\n"
       "\tmov a, #late * 8\n"
       "late:\tsjmp late\n",
       true},
      // Included files, nested and in a block taken, define names (in the symbol file by
      // their files) and make bytes; a line of the main source after them is parsed again.
      {"included_files",
       "\t.include \"defs.inc\"\n"
       "start:\tmov a, #VALUE\n"
       "\tacall sub\n"
       "\t.include \"code.inc\"\n"
       "\tmov a, #done + 2\n"
       "\t.if FAST\n"
       "\t.include \"fast.inc\"\n"
       "\t.else\n"
       "\t.include \"slow.inc\"\n"
       "\t.endif\n"
       "\tmov a, #done + 1\n"
       "done:\tsjmp start\n",
       true,
       {{"defs.inc", "\t.equ VALUE, 12h\n; registers\n\t.flag LED, P1.0\n\t.equ FAST, 1\n"},
        {"code.inc", "sub:\tsetb LED\n\tmov r0, #VALUE + 1\n\t.include \"nested.inc\"\n\tret"},
        {"nested.inc", "inner:\tnop\n\t.db \"xy\", VALUE\n"},
        {"fast.inc", "\tinc a\n"}}},
      // Lines of included files that the second pass parses again, at their place in their
      // file: a name defined further down, a value out of range reported in the file's name.
      {"lines_of_included_files_parsed_again",
       "\t.include \"code.inc\"\n"
       "later:\tnop\n",
       true,
       {{"code.inc", "\tsjmp later\n\tmov a, #later + 1\n\t.include \"more.inc\"\n\tnop\n"},
        {"more.inc", "\tmov r1, #later\n\tmov a, #later * 8"}}},
      {"a_block_that_stays_open",
       "\tnop\n"
       "\t.if 1\n"
       "\tnop\n",
       false},
      {"macros_and_conditional_blocks",
       "\t.macro twice x\n"
       "\tinc x\n"
       "\tinc x\n"
       "\t.endm\n"
       "\ttwice a\n"
       "\t.if 0\n"
       "\tnop\n"
       "\t.endif\n"
       "\tsjmp $\n",
       false},
      {"intel_names_defined_further_down",
       "COUNT EQU 10\n"
       "LED BIT P1.0\n"
       "PORT DATA 90H\n"
       "V SET 1\n"
       " ORG 0\n"
       "START: JMP MAIN\n"
       " CALL SUB\n"
       " SJMP LATER\n"
       " AJMP LATER\n"
       " LJMP LATER\n"
       " MOV DPTR,#TABLE\n"
       " MOV A,#COUNT\n"
       " SETB LED\n"
       " MOV PORT,A\n"
       " MOV A,#V\n"
       "V SET V+1\n"
       " MOV A,#V\n"
       " MOV A,#W\n"
       "W SET 3\n"
       "MAIN: DJNZ R7,MAIN\n"
       " CJNE A,#3,LATER\n"
       " DS 4\n"
       "LATER: NOP\n"
       " MOV A,#LOW(TABLE)\n"
       "SUB: RET\n"
       "TABLE: DB 1,2,\"ab\",COUNT\n"
       " DW TABLE,LATER,START\n"
       " NAME PROG\n"
       " PUBLIC SUB\n"
       " END START\n"
       " NOP\n",
       true,
       {},
       Syntax::intel},
      {"intel_checks_that_fail_on_later_names",
       " ORG 100H\n"
       " SJMP FAR\n"
       " MOV A,#BIG\n"
       " AJMP OTHER\n"
       " DW HUGE\n"
       " JZ FAR\n"
       " DB BIG\n"
       " NOP\n"
       "BIG EQU 300\n"
       "HUGE EQU 70000\n"
       "OTHER EQU 900H\n"
       " ORG 200H\n"
       "FAR: RET\n",
       true,
       {},
       Syntax::intel},
      {"intel_generic_jumps_made_long",
       " JMP FAR\n"
       " CALL FAR\n"
       " DS 3000\n"
       "FAR: RET\n",
       true,
       {},
       Syntax::intel},
      // A register declared again has its new value above the line in the second pass.
      {"intel_a_register_declared_again",
       " MOV A,P1\n"
       "P1 DATA 80H\n"
       " MOV A,P1\n",
       false,
       {},
       Syntax::intel},
      // With its own value, it reads the same above the line and below it.
      {"intel_a_register_declared_with_its_own_value",
       " MOV A,P1\n"
       "P1 DATA 90H\n"
       " MOV A,P1\n"
       "TR2 BIT 0C8H.2\n"
       " SETB TR2\n",
       true,
       {},
       Syntax::intel},
      {"intel_register_banks_and_aliases",
       " MOV A,AR0\n"
       " USING 1\n"
       " MOV A,AR0\n"
       "CNT EQU R7\n"
       " DJNZ CNT,$\n",
       false,
       {},
       Syntax::intel},
      {"intel_code_segment_origins",
       " CSEG AT 100H\n"
       "START: SJMP NEXT\n"
       " CSEG\n"
       "NEXT: NOP\n"
       " CSEG AT 10H\n"
       " DB LOW(START)\n"
       " ORG 20H\n"
       " CSEG\n"
       " DW NEXT\n",
       true,
       {},
       Syntax::intel},
      {"intel_segments",
       " NOP\n"
       " DSEG AT 30H\n"
       "X: DS 1\n"
       " CSEG AT 10H\n"
       " MOV X,A\n",
       false,
       {},
       Syntax::intel},
      {"intel_controls_and_conditions",
       " NOP\n"
       "$NOLIST\n"
       " NOP\n"
       "$LIST\n"
       " IF 0\n"
       " NOP\n"
       " ENDIF\n",
       false,
       {},
       Syntax::intel},
  };
}

void expect_same(const Outcome& parsed, const Outcome& recorded) {
  EXPECT_TRUE(recorded.bytes == parsed.bytes);
  EXPECT_EQ(recorded.listing, parsed.listing);
  EXPECT_EQ(recorded.diagnostics, parsed.diagnostics);
  EXPECT_EQ(recorded.symbols, parsed.symbols);
  EXPECT_EQ(recorded.completed, parsed.completed);
  EXPECT_EQ(recorded.error_count, parsed.error_count);
  ASSERT_EQ(recorded.records.size(), parsed.records.size());
  for (std::size_t i = 0; i < parsed.records.size(); ++i) {
    SCOPED_TRACE(parsed.records[i].message);
    EXPECT_EQ(recorded.records[i].line, parsed.records[i].line);
    EXPECT_EQ(recorded.records[i].column, parsed.records[i].column);
    EXPECT_EQ(recorded.records[i].end_column, parsed.records[i].end_column);
    EXPECT_EQ(recorded.records[i].message, parsed.records[i].message);
    EXPECT_EQ(recorded.records[i].hint, parsed.records[i].hint);
  }
}

TEST(StatementRecord, SecondPassSaysAndWritesWhatParsingAgainDoes) {
  for (const Row& row : rows()) {
    for (const Reporting reporting :
         {Reporting::plain, Reporting::plain_with_records, Reporting::going_on}) {
      SCOPED_TRACE(std::string(row.name) + ", reporting " +
                   std::to_string(static_cast<int>(reporting)));
      const Outcome parsed = assemble(row.source, false, reporting, row.files, row.syntax);
      const Outcome recorded = assemble(row.source, true, reporting, row.files, row.syntax);
      expect_same(parsed, recorded);
      EXPECT_EQ(parsed.recorded_lines, 0u);
      EXPECT_EQ(recorded.recorded_lines > 0, row.recorded);
    }
  }
}

// The failing checks are those of the second pass, reported there in line order, with the
// lines between them written from the record.
TEST(StatementRecord, ChecksOfTheSecondPassKeepTheirLines) {
  const std::string source = rows()[1].source;
  const Outcome recorded = assemble(source, true, Reporting::going_on);
  std::vector<int> lines;
  for (const DiagnosticRecord& record : recorded.records) lines.push_back(record.line);
  // Line 3 has two bytes out of range; line 11 divides by the address of a later label.
  EXPECT_EQ(lines, (std::vector<int>{1, 3, 3, 4, 5, 6, 7, 8, 13}));
  EXPECT_EQ(recorded.error_count, 9);
  EXPECT_GT(recorded.recorded_lines, 0u);
}

// A source of many lines: the record holds every line whose values the first pass knows.
TEST(StatementRecord, KnownLinesAreNotParsedAgain) {
  std::string source;
  for (int i = 0; i < 200; ++i) {
    source += "l" + std::to_string(i) + ":\tmov a, #" + std::to_string(i) + "\n\tdjnz r0, l" +
              std::to_string(i) + "\n";
  }
  source += "\tljmp end_here\n\tjmp end_here\nend_here:\tret\n";
  const Outcome recorded = assemble(source, true, Reporting::plain);
  EXPECT_TRUE(recorded.completed);
  // A later label as the target of LJMP is a fixup; only the generic JMP to it, whose form the
  // second pass chooses, is parsed again.
  EXPECT_EQ(recorded.recorded_lines, 402u);
  expect_same(assemble(source, false, Reporting::plain), recorded);
}

// In the Intel-style syntax, each failing check of the second pass on a name defined further
// down is reported where it stands, and the lines between are written from the record.
TEST(StatementRecord, IntelChecksOfTheSecondPassKeepTheirLines) {
  const std::vector<Row> all = rows();
  const auto row = std::find_if(all.begin(), all.end(), [](const Row& candidate) {
    return std::string_view(candidate.name) == "intel_checks_that_fail_on_later_names";
  });
  ASSERT_NE(row, all.end());
  const Outcome recorded = assemble(row->source, true, Reporting::going_on, {}, Syntax::intel);
  std::vector<int> lines;
  for (const DiagnosticRecord& record : recorded.records) lines.push_back(record.line);
  EXPECT_EQ(lines, (std::vector<int>{2, 3, 4, 5, 6, 7}));
  // The distance to the label, which only the second pass knows.
  EXPECT_EQ(recorded.records.front().message,
            "the target is +254 bytes away, beyond the reach of SJMP (-128..+127)");
  // The origins, the definitions, the NOP and the label's line.
  EXPECT_EQ(recorded.recorded_lines, 7u);
}

}  // namespace
}  // namespace tarvik
