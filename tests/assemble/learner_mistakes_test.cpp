// The mistakes that learners make, each with its exact default message (which must not
// change) and its editor form: the column, what was found and what would be accepted. The
// same table stands in the README.

#include <gtest/gtest.h>

#include <string>

#include "driver/in_memory.h"

namespace tarvik {
namespace {

// Feeds short faulty programs to the in-memory assembler and compares what it reports with exact
// text. One constant table drives the first two tests: one assembles each source in both
// diagnostic forms, the other rebuilds the head line of the editor form from the structured
// record. The third test has a small table of its own and checks which defined names are offered
// for an undefined one. Every run goes through one helper that fixes the file name and turns
// warnings off, so the expected strings depend on the source and the chosen form alone. The tests
// share nothing that changes and can run in any order.
struct Mistake {
  // Shown only in the trace of a failed check; it is never compared with the assembler's output.
  const char* what;
  // Complete program text with its own tabs and line feeds. A tab counts as one column, so a word
  // after a leading tab stands in column 2.
  std::string source;
  std::string plain;  // the default form, byte for byte as it always was
  // Three lines, each ended by a line feed: the head, the source line as written, and the caret
  // line. The caret line repeats a leading tab instead of expanding it, so the caret stays under
  // its character at any tab width. For column 8 in "\tmov a #1" that is the tab, six spaces and
  // then the caret.
  std::string gnu;    // -fdiagnostics=gnu, with the file named prog.asm
};

const Mistake mistakes[] = {
    {"a misspelt mnemonic", "\tmvo a, #1\n", "line: 1, syntax error.\n",
     "prog.asm:1:2: error: unknown instruction 'mvo': did you mean 'mov'?\n"
     "\tmvo a, #1\n"
     "\t^\n"},
    {"a missing comma", "\tmov a #1\n", "line: 1, syntax error.\n",
     "prog.asm:1:8: error: expected ',' after the first operand: write 'mov a, #1'\n"
     "\tmov a #1\n"
     "\t      ^\n"},
    {"a form the 8051 lacks", "\tmov r0, r1\n", "line: 1, syntax error.\n",
     "prog.asm:1:10: error: MOV has no form 'mov r0, r1': registers move through A, as in 'mov a, "
     "r1' then 'mov r0, a'\n"
     "\tmov r0, r1\n"
     "\t        ^\n"},
    {"a bit number past 7", "\tsetb p1.8\n", "line: 1, syntax error.\n",
     "prog.asm:1:10: error: bit number 8 is outside 0..7: a bit of a byte is selected with .0 to "
     ".7\n"
     "\tsetb p1.8\n"
     "\t        ^\n"},
    {"another assembler's location counter", "\tsjmp $\n", "line: 1, syntax error.\n",
     "prog.asm:1:7: error: '$' is not part of this language: the location counter is written '*'\n"
     "\tsjmp $\n"
     "\t     ^\n"},
    {"a directive without its period", "\torg 0\n", "line: 1, syntax error.\n",
     "prog.asm:1:2: error: 'org' is a directive here: write '.org'\n"
     "\torg 0\n"
     "\t^\n"},
    {"an operator of another assembler", "\tmov a, #high x\nx:\n", "line: 1, syntax error.\n",
     "prog.asm:1:10: error: 'high' is not an operator: write (x >> 8) & 0FFh\n"
     "\tmov a, #high x\n"
     "\t        ^\n"},
    {"a name used before its definition where pass 1 needs it", ".org later\nlater:\n",
     "line: 1, Expression is undefined in pass 1.\n",
     "prog.asm:1:6: error: 'later' is not defined above this line, so the expression is undefined "
     "in pass 1: .org, .skip, .equ and .if take only names defined further up\n"
     ".org later\n"
     "     ^\n"},
    {"a condition that names a later definition", ".if FAST\n.endif\n.equ FAST, 1\n",
     "line: 1, Expression is undefined in pass 1.\n",
     "prog.asm:1:5: error: 'FAST' is not defined above this line, so the expression is undefined "
     "in pass 1: .org, .skip, .equ and .if take only names defined further up\n"
     ".if FAST\n"
     "    ^\n"},
    {"an immediate that does not fit in a byte", "\tmov a, #300\n",
     "line: 1, Expression greater than 8-bits.\n",
     "prog.asm:1:10: error: value 300 is outside -127..255: an immediate operand is one byte\n"
     "\tmov a, #300\n"
     "\t        ^\n"},
    {"a missing '#'", "\tmov dptr, 1234h\n", "line: 1, syntax error.\n",
     "prog.asm:1:12: error: expected '#' before the value: write 'mov dptr, #1234h'\n"
     "\tmov dptr, 1234h\n"
     "\t          ^\n"},
    {"a branch out of reach", "loop:\t.skip 200\n\tdjnz r2, loop\n",
     "line: 2, Relative offset exceeds -128 / +127.\n",
     "prog.asm:2:11: error: the target is -202 bytes away, beyond the reach of DJNZ (-128..+127): "
     "shorten the loop, or let 'djnz' reach an 'ljmp' to the target\n"
     "\tdjnz r2, loop\n"
     "\t         ^\n"},
    {"db without its period", "\tdb 1, 2\n", "line: 1, syntax error.\n",
     "prog.asm:1:2: error: 'db' is a directive here: write '.db'\n"
     "\tdb 1, 2\n"
     "\t^\n"},
    {"a label without its colon", "start nop\n", "line: 1, syntax error.\n",
     "prog.asm:1:6: error: label 'start' needs a colon: write 'start:'\n"
     "start nop\n"
     "     ^\n"},
    {"an unterminated string", "\t.db \"abc\n", "line: 1, String terminated improperly..\n",
     "prog.asm:1:6: error: unterminated string: no closing '\"' on its line: a string ends on the "
     "line where it begins\n"
     "\t.db \"abc\n"
     "\t    ^\n"},
    {"an indirect register other than R0 and R1", "\tmov a, @r2\n",
     "line: 1, Illegal indirect register: @r2.\n",
     "prog.asm:1:10: error: '@r2' is not an indirect register: only @r0 and @r1 address memory "
     "indirectly\n"
     "\tmov a, @r2\n"
     "\t        ^\n"},
    {"a mnemonic of another processor", "\tcall sub\nsub:\tret\n", "line: 1, syntax error.\n",
     "prog.asm:1:2: error: unknown instruction 'call': call a subroutine with 'lcall', or 'acall' "
     "within its 2K page\n"
     "\tcall sub\n"
     "\t^\n"},
    {"JMP to a label", "\tjmp loop\nloop:\n", "line: 1, syntax error.\n",
     "prog.asm:1:6: error: JMP has no form 'jmp loop': JMP takes only @A+DPTR; jump to a label "
     "with 'sjmp', 'ajmp' or 'ljmp'\n"
     "\tjmp loop\n"
     "\t    ^\n"},
    {"PUSH A", "\tpush a\n", "line: 1, syntax error.\n",
     "prog.asm:1:7: error: PUSH has no form 'push a': PUSH takes a direct address, as in 'push "
     "acc'\n"
     "\tpush a\n"
     "\t     ^\n"},
    {"equ without its period, after the name", "x equ 5\n", "line: 1, syntax error.\n",
     "prog.asm:1:3: error: 'equ' is a directive here: write '.equ x, 5'\n"
     "x equ 5\n"
     "  ^\n"},
    {"a missing comma in .equ", ".equ x 5\n", "line: 1, syntax error.\n",
     "prog.asm:1:8: error: expected ',' after the name: write '.equ x, 5'\n"
     ".equ x 5\n"
     "       ^\n"},
    {"a register that does not exist", "\tmov a, r8\n", "line: 1, Undefined symbol r8.\n",
     "prog.asm:1:9: error: undefined symbol 'r8': the registers are R0 to R7\n"
     "\tmov a, r8\n"
     "\t       ^\n"},
    {"text in single quotes", "\t.db 'hello'\n", "line: 1, Missing quote in character constant.\n",
     "prog.asm:1:6: error: a character constant holds one character between two quotes: write text "
     "as a string, in double quotes\n"
     "\t.db 'hello'\n"
     "\t    ^\n"},
    {"SETB A", "\tsetb a\n", "line: 1, Invalid addressing mode.\n",
     "prog.asm:1:7: error: SETB has no form 'setb a': SETB takes C or a bit, and 'mov a, #0FFh' "
     "sets every bit of A\n"
     "\tsetb a\n"
     "\t     ^\n"},
    {"a bit of a byte that has none", "\tsetb 30h.1\n",
     "line: 1, Invalid bit addressable RAM location.\n",
     "prog.asm:1:7: error: the byte at 30h has no bit addresses: bits are in 20h to 2Fh and in the "
     "SFRs at multiples of 8\n"
     "\tsetb 30h.1\n"
     "\t     ^\n"},
    {"hexadecimal without its suffix", "\tmov a, #1F\n", "line: 1, Invalid decimal digit: F.\n",
     "prog.asm:1:11: error: 'F' is not a decimal digit: write hexadecimal as 0x1F or 01Fh\n"
     "\tmov a, #1F\n"
     "\t         ^\n"},
    {"DEC DPTR", "\tdec dptr\n", "line: 1, syntax error.\n",
     "prog.asm:1:6: error: DEC has no form 'dec dptr': the 8051 has INC DPTR but no DEC DPTR\n"
     "\tdec dptr\n"
     "\t    ^\n"},
    {"a label defined twice", "lbl:\tnop\nlbl:\tnop\n",
     "line: 2, Attempt to redefine symbol: lbl.\n",
     "prog.asm:2:1: error: 'lbl' is already defined: a label or .equ name is defined once\n"
     "lbl:\tnop\n"
     "^\n"},
    {"an undefined label", "\tljmp nowhere\n", "line: 1, Undefined symbol nowhere.\n",
     "prog.asm:1:7: error: undefined symbol 'nowhere': define it as a label, or with .equ or "
     ".flag\n"
     "\tljmp nowhere\n"
     "\t     ^\n"},
    {"a reserved word as a label", "a:\tnop\n", "line: 1, syntax error.\n",
     "prog.asm:1:1: error: 'a' is a reserved word and cannot name a label: choose another name\n"
     "a:\tnop\n"
     "^\n"},
    {"brackets for indirect addressing", "\tmov a, [r0]\n", "line: 1, syntax error.\n",
     "prog.asm:1:9: error: '[' is not part of this language: indirect addressing is written '@r0' "
     "or '@r1'\n"
     "\tmov a, [r0]\n"
     "\t       ^\n"},
    {"an operator word", "\t.db 10 mod 3\n", "line: 1, syntax error.\n",
     "prog.asm:1:9: error: 'mod' is not an operator: write '%'\n"
     "\t.db 10 mod 3\n"
     "\t       ^\n"},
    {"MUL with two operands", "\tmul a, b\n", "line: 1, syntax error.\n",
     "prog.asm:1:6: error: MUL has no form 'mul a, b': write 'mul ab'\n"
     "\tmul a, b\n"
     "\t    ^\n"},
    {"a directive of another assembler", "\t.ds 10\n", "line: 1, syntax error.\n",
     "prog.asm:1:3: error: '.ds' is not a directive: reserve bytes with '.skip'\n"
     "\t.ds 10\n"
     "\t ^\n"},
    {"two statements on one line", "\tnop nop\n", "line: 1, syntax error.\n",
     "prog.asm:1:6: error: one statement per line: 'nop' begins another: put it on a line of its "
     "own\n"
     "\tnop nop\n"
     "\t    ^\n"},
    {"a misspelt label", "loop:\tnop\n\tsjmp lopp\n", "line: 2, Undefined symbol lopp.\n",
     "prog.asm:2:7: error: undefined symbol 'lopp': did you mean 'loop'?\n"
     "\tsjmp lopp\n"
     "\t     ^\n"},
    {"a misspelt register name", "\tmov scn, #50h\n", "line: 1, Undefined symbol scn.\n",
     "prog.asm:1:6: error: undefined symbol 'scn': did you mean 'SCON'?\n"
     "\tmov scn, #50h\n"
     "\t    ^\n"},
    {"hexadecimal without its leading digit", "\tmov a, #FFh\n", "line: 1, Undefined symbol FFh.\n",
     "prog.asm:1:10: error: 'FFh' is a name, not a number: write '0FFh': a hexadecimal number "
     "begins with a digit\n"
     "\tmov a, #FFh\n"
     "\t        ^\n"},
    {"a number with a letter of no base", "\t.db 12G\n", "line: 1, syntax error.\n",
     "prog.asm:1:6: error: '12G' is not a number: a number is digits and at most one suffix: h "
     "for hexadecimal (0FFh), b for binary, o for octal, d for decimal\n"
     "\t.db 12G\n"
     "\t    ^\n"},
    {"hexadecimal with a letter of no base", "\tmov a, #0FFG\n",
     "line: 1, Invalid octal digit: F.\n",
     "prog.asm:1:10: error: '0FFG' is not a number: a number is digits and at most one suffix: h "
     "for hexadecimal (0FFh), b for binary, o for octal, d for decimal\n"
     "\tmov a, #0FFG\n"
     "\t        ^\n"},
    {"MOVC through @DPTR", "\tmovc a, @dptr\n", "line: 1, syntax error.\n",
     "prog.asm:1:15: error: MOVC has no form 'movc a, @dptr': MOVC reads code memory at @A+DPTR: "
     "write 'movc a, @a+dptr'\n"
     "\tmovc a, @dptr\n"
     "\t             ^\n"},
    {"an .org on top of code", "\t.org 0\n\tljmp start\n\t.org 2\nstart:\tnop\n",
     "line: 4, Location counter overlaps.\n",
     "prog.asm:4:1: error: address 0002h is filled already, by line 2: each address holds one "
     "byte: move this .org, or the code above it\n"
     "start:\tnop\n"
     "^\n"},
    {"a control of an Intel-style source", "$MOD51\n", "line: 1, syntax error.\n",
     "prog.asm:1:1: error: '$MOD51' is a control of Intel-style assemblers: assemble such a "
     "source with -fsyntax=intel\n"
     "$MOD51\n"
     "^\n"},
};

// Builds fresh options for each call, so no setting carries over from one run to the next. Options
// not set here keep their defaults, which means that two runs of one source differ in the
// diagnostic form alone.
AssembleResult assemble_as(const std::string& source, DiagnosticForm form) {
  AssembleOptions options;
  options.diagnostic_form = form;
  // Must match the name written into the expected gnu texts. The records carry it as well, even
  // when the plain form is chosen and the text does not show it.
  options.file_name = "prog.asm";
  // The warnings that the editor form reports besides have tests of their own.
  options.warnings = WarningMode::off;
  return assemble_in_memory(source, options);
}

// Assembles each source twice and holds both texts against the table. The comparison covers the
// whole diagnostics string, so an additional message fails the test just as a changed one does.
TEST(LearnerMistakes, DefaultMessageUnchangedAndEditorFormSaysWhereAndWhat) {
  for (const Mistake& mistake : mistakes) {
    // Names the entry in any failure below. The checks in this loop are EXPECT checks, so the loop
    // goes on after a failure and one run shows every entry that differs.
    SCOPED_TRACE(mistake.what);
    const AssembleResult plain = assemble_as(mistake.source, DiagnosticForm::plain);
    EXPECT_EQ(plain.diagnostics, mistake.plain);
    EXPECT_EQ(plain.exit_status, 1);
    const AssembleResult gnu = assemble_as(mistake.source, DiagnosticForm::gnu);
    EXPECT_EQ(gnu.diagnostics, mistake.gnu);
    // The choice of form may change the messages and nothing else. The table holds no expected
    // object or listing, so the plain run serves as the reference for both.
    EXPECT_EQ(gnu.object, plain.object);
    EXPECT_EQ(gnu.listing, plain.listing);
    EXPECT_EQ(gnu.exit_status, 1);
  }
}

// Ties the two outputs together: joining the fields of the record must give the first line of the
// expected gnu text, character for character.
TEST(LearnerMistakes, RecordsHoldWhatTheEditorFormShows) {
  // The records are the machine-readable form: the head line of the editor form is made of
  // the record's file, line, column, message and hint.
  for (const Mistake& mistake : mistakes) {
    SCOPED_TRACE(mistake.what);
    // The plain form is chosen on purpose. Its text shows neither column nor hint, yet the record
    // must hold both, so records may not depend on the form that is printed.
    const AssembleResult r = assemble_as(mistake.source, DiagnosticForm::plain);
    // Has to be an ASSERT, because records[0] is read next and an empty vector has no such
    // element. A failure here ends the whole test, so later entries of the table are not checked
    // in that run.
    ASSERT_EQ(r.records.size(), 1u);
    const DiagnosticRecord& record = r.records[0];
    EXPECT_EQ(record.file, "prog.asm");
    // Columns count from 1: a reserved word used as a label at the start of its line is reported
    // at column 1.
    EXPECT_GT(record.column, 0);
    EXPECT_FALSE(record.message.empty());
    // A hint is optional, and its separating colon is added only when there is one. For the first
    // entry, "unknown instruction 'mvo'" and "did you mean 'mov'?" join into "prog.asm:1:2: error:
    // unknown instruction 'mvo': did you mean 'mov'?". Only the joined text is compared, so this
    // does not settle where the message ends and the hint begins.
    const std::string head = record.file + ":" + std::to_string(record.line) + ":" +
                             std::to_string(record.column) + ": error: " + record.message +
                             (record.hint.empty() ? "" : ": " + record.hint) + "\n";
    // Cuts the expected text after its first line feed, which drops the source and caret lines.
    // The + 1 keeps the line feed, since head ends with one too.
    EXPECT_EQ(mistake.gnu.substr(0, mistake.gnu.find('\n') + 1), head);
    // The plain message is the one of the default form.
    EXPECT_EQ(mistake.plain.substr(0, 6 + std::to_string(record.line).size()),
              "line: " + std::to_string(record.line));
  }
}

// Defines a few labels, jumps to the undefined name abx, and checks message and hint separately.
// Up to three close names are listed; otherwise the general advice on defining a symbol takes
// their place.
TEST(LearnerMistakes, CloseNamesAreOfferedWhenFewAreClose) {
  struct Case {
    // Label definitions, one per line. Each must end with a line feed, because the jump is
    // appended directly behind it.
    std::string labels;
    std::string hint;
  };
  // ab1 is one changed character away from abx. AB2 shows that letter case does not count in the
  // comparison, while the hint keeps the spelling of the definition. With three names the last is
  // joined by "or", the others by commas.
  const Case cases[] = {
      {"ab1:\n", "did you mean 'ab1'?"},
      {"ab1:\nAB2:\nabc:\n", "did you mean 'ab1', 'AB2' or 'abc'?"},
      // Four are too many to choose from; names two edits away are not close.
      {"ab1:\nab2:\nab3:\nab4:\n", "define it as a label, or with .equ or .flag"},
      {"xy1:\n", "define it as a label, or with .equ or .flag"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labels);
    // The jump comes last, so all the labels are defined above it, and abx is in none of the
    // cases.
    const AssembleResult r = assemble_as(c.labels + "\tljmp abx\n", DiagnosticForm::plain);
    ASSERT_EQ(r.records.size(), 1u);
    // The message is the same whatever names are defined; only the hint depends on them.
    EXPECT_EQ(r.records[0].message, "undefined symbol 'abx'");
    EXPECT_EQ(r.records[0].hint, c.hint);
  }
}

}  // namespace
}  // namespace tarvik
