// The warnings: which lines give them, that each cause gives one, and that they leave the
// object, the listing and the exit status alone unless -Werror makes them errors.

#include <gtest/gtest.h>

#include <string>

#include "driver/in_memory.h"

namespace tarvik {
namespace {

// Every run goes through here, so two runs of the same source differ only in the warning mode and
// the diagnostic form. An empty `warnings` leaves the choice to the form's own default, which the
// tests below pin down: the plain form shows no warnings, the gnu form shows them.
AssembleResult assemble_with(const std::string& source, std::optional<WarningMode> warnings,
                             DiagnosticForm form = DiagnosticForm::plain) {
  AssembleOptions options;
  options.diagnostic_form = form;
  // Shows up in the expected text of the gnu form only; the plain form's lines start with "line:"
  // and name no file.
  options.file_name = "prog.asm";
  options.warnings = warnings;
  return assemble_in_memory(source, options);
}

struct Trap {
  const char* what;
  std::string source;    // placed at 0 unless the trap is the missing .org
  // Compared as a whole with the run's diagnostics, so a cause reported twice fails the row. Empty
  // means the source must stay silent. A row holds warnings or errors, not both, because the run
  // with warnings off is expected to show either nothing or this same text.
  std::string warnings;  // the plain form's lines
};

// Causes stand beside near misses that must give nothing. A new row needs an .org before its first
// byte, or the 2000h warning joins its text. TMOD is byte 89h, and bit 89h is 88h + 1, hence
// TCON.1. In the row with end1, the .dw takes two bytes from 0, so end1 is 2: (2 >> 4) + 1 = 1,
// against 2 >> 5 = 0. A different grouping alone is not enough for a warning: 0 & 1 | 0 is 0
// whichever operator goes first.
const Trap traps[] = {
    {"no .org", "\tnop\n\t.org 10h\n\tnop\n",
     "line: 1, warning: no .org before the first byte, so the code starts at 2000h.\n"},
    {"a .skip emits no byte", "\t.skip 2\n\t.org 0\n\tnop\n", ""},
    {"a label alone emits no byte", "here:\n\t.equ x, 1\n\t.org 0\n\tnop\n", ""},
    {"clr of a port", "\t.org 0\n\tclr p1\n",
     "line: 2, warning: 'P1' is a byte register, so this bit is 90h, which is P1.0.\n"},
    {"a register without bits", "\t.org 0\n\tsetb tmod\n",
     "line: 2, warning: 'TMOD' is a byte register, so this bit is 89h, which is TCON.1.\n"},
    {"a branch on a byte", "\t.org 0\nx:\tjnb b, x\n",
     "line: 2, warning: 'B' is a byte register, so this bit is 0F0h, which is B.0.\n"},
    {"anl c with a byte", "\t.org 0\n\tanl c, /acc\n",
     "line: 2, warning: 'ACC' is a byte register, so this bit is 0E0h, which is ACC.0.\n"},
    {"bit names and selected bits", "\t.org 0\n\tclr p1.3\n\tsetb tr0\n\tmov c, 20h\n", ""},
    {"a byte register where a byte is meant", "\t.org 0\n\tmov p1, a\n\tinc sp\n", ""},
    {"octal", "\t.org 0\n\tmov a, #012\n",
     "line: 2, warning: '012' is octal 10, not decimal 12.\n"},
    {"numbers that mean the same in both bases", "\t.org 0\n\t.db 0, 00, 07, 0x0F, 0Fh, 0b1\n", ""},
    {"precedence in .equ", "\t.org 0\n\t.equ x, 1 << 2 + 1\n",
     "line: 2, warning: '1 << 2 + 1' is (1 << 2) + 1 = 5 here, where C reads 1 << (2 + 1) = 8.\n"},
    {"precedence with names", "\t.org 0\n\t.equ a1, 4\n\t.equ b1, 1\n\tmov a, #a1 | b1 & 2\n",
     "line: 4, warning: 'a1 | b1 & 2' is (a1 | b1) & 2 = 0 here, where C reads a1 | (b1 & 2) = "
     "4.\n"},
    {"precedence with a label defined further down", "\t.org 0\n\t.dw end1 >> 4 + 1\nend1:\n",
     "line: 2, warning: 'end1 >> 4 + 1' is (end1 >> 4) + 1 = 1 here, where C reads end1 >> (4 + 1) "
     "= 0.\n"},
    {"precedence with character constants", "\t.org 0\n\t.db 'a' | 1 & '\\t'\n",
     "line: 2, warning: ''a' | 1 & '\\t'' is ('a' | 1) & '\\t' = 1 here, where C reads 'a' | (1 & "
     "'\\t') = 97.\n"},
    {"the same grouping in both", "\t.org 0\n\t.db 1 + 2 * 3, 8 - 4 - 2, 12 / 2 % 4, 1 | 2 | 4\n",
     ""},
    {"a grouping that gives the same value", "\t.org 0\n\t.db 0 & 1 | 0\n", ""},
    {"a division by zero is its own error", "\t.org 0\n\t.db 1 + 1 / 0 << 1\n",
     "line: 2, Division by zero.\n"},
    {"a decimal direct source", "\t.org 0\n\tmov a, 7\n\tsubb a, 7\n\tmov 30h, 7\n",
     "line: 2, warning: '7' without '#' is the byte at address 7, not the number 7.\n"
     "line: 3, warning: '7' without '#' is the byte at address 7, not the number 7.\n"
     "line: 4, warning: '7' without '#' is the byte at address 7, not the number 7.\n"},
    {"direct operands that are no source", "\t.org 0\n\tmov 7, a\n\tinc 7\n\txch a, 7\n", ""},
    {"after .end", "\t.org 0\n\t.end\n\n; a comment\nlater:\tnop\n\tnop\n",
     "line: 5, warning: this line follows .end and is assembled all the same.\n"},
    {"lines left out by .if are not read", "\t.org 0\n\t.if 0\n\tclr p1\n\t.endif\n", ""},
};

TEST(Warnings, EachTrapGivesItsWarningOnceAndChangesNoByte) {
  for (const Trap& trap : traps) {
    SCOPED_TRACE(trap.what);
    const AssembleResult off = assemble_with(trap.source, WarningMode::off);
    const AssembleResult on = assemble_with(trap.source, WarningMode::on);
    // Without the warnings only the errors are left.
    const bool errors_only = trap.warnings.find("warning:") == std::string::npos;
    EXPECT_EQ(off.diagnostics, errors_only ? trap.warnings : "");
    EXPECT_EQ(on.diagnostics, trap.warnings);
    EXPECT_EQ(on.object, off.object);
    EXPECT_EQ(on.listing, off.listing);
    // Measured against the run without warnings and not against 0, since the division by zero row
    // has an error in both runs.
    EXPECT_EQ(on.exit_status, off.exit_status);
    EXPECT_EQ(on.error_count, off.error_count);
    // The plain form is the default.
    EXPECT_EQ(assemble_with(trap.source, std::nullopt).diagnostics, off.diagnostics);
  }
}

// The mode is left unset here, so this checks the gnu form's default as well as its layout.
TEST(Warnings, EditorFormReportsThemByDefaultWithColumnAndHint) {
  const std::string source = "\t.org 0\n\tsetb p3\n";
  const AssembleResult r = assemble_with(source, std::nullopt, DiagnosticForm::gnu);
  EXPECT_EQ(r.exit_status, 0);
  // The hint follows the message after a colon. The source line is repeated with its tab, and the
  // marker line starts with the same tab, so that ^~ stands under both characters of p3 at
  // whatever width the tab is shown.
  EXPECT_EQ(r.diagnostics,
            "prog.asm:2:7: warning: 'P3' is a byte register, so this bit is 0B0h, which is P3.0: "
            "a bit of P3 is selected with .0 to .7, as in 'P3.0'\n"
            "\tsetb p3\n"
            "\t     ^~\n");
  // Stops the test here if there is no record, since records[0] is read next.
  ASSERT_EQ(r.records.size(), 1u);
  EXPECT_EQ(r.records[0].severity, Severity::warning);
  EXPECT_EQ(r.records[0].line, 2);
  // The tab counts as one column: setb fills 2 to 5, the space is 6 and p3 starts at 7.
  EXPECT_EQ(r.records[0].column, 7);
  EXPECT_EQ(r.records[0].hint, "a bit of P3 is selected with .0 to .7, as in 'P3.0'");
  // Turned off, the editor form shows none.
  EXPECT_EQ(assemble_with(source, WarningMode::off, DiagnosticForm::gnu).diagnostics, "");
}

TEST(Warnings, AsErrorsTheyAreCountedErrorsOfTheSecondPass) {
  const std::string source = "\t.org 0\n\t.db 010\n\t.end\n\tnop\n";
  const AssembleResult on = assemble_with(source, WarningMode::on);
  const AssembleResult errors = assemble_with(source, WarningMode::errors);
  EXPECT_EQ(errors.diagnostics,
            "line: 2, error: '010' is octal 8, not decimal 10.\n"
            "line: 4, error: this line follows .end and is assembled all the same.\n");
  EXPECT_EQ(errors.error_count, 2);
  // The exit status reports failure although the run completes: the errors are counted while
  // assembly goes on, so the object and listing still equal those of the run that only warns.
  EXPECT_EQ(errors.exit_status, 1);
  EXPECT_TRUE(errors.completed);
  EXPECT_EQ(errors.object, on.object);
  EXPECT_EQ(errors.listing, on.listing);
  ASSERT_EQ(errors.records.size(), 2u);
  EXPECT_EQ(errors.records[0].severity, Severity::error);
}

TEST(Warnings, ARunThatEndsInTheFirstPassLooksForNone) {
  // The warnings are looked for in the second pass, which a fatal error of the first
  // prevents.
  const AssembleResult r = assemble_with("\tclr p1\n\tmov a, #08\n", WarningMode::on);
  EXPECT_EQ(r.diagnostics, "line: 2, Invalid octal digit: 8.\n");
}

}  // namespace
}  // namespace tarvik
