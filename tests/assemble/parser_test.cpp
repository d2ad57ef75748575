#include <gtest/gtest.h>

#include <string>

#include "assemble/stack_check.h"
#include "base/diagnostics.h"
#include "driver/in_memory.h"

namespace tarvik {
namespace {

struct Outcome {
  std::string object;
  std::string listing;
  std::string diagnostics;
  int exit_status;
};

Outcome assemble(const std::string& source) {
  const AssembleResult result = assemble_in_memory(source, "byte");
  return {result.object, result.listing, result.diagnostics, result.exit_status};
}

TEST(Parser, LabelsTakeTheCounterOfTheirLine) {
  // `start` follows the .org on its own line; `here` stands alone; `there` is used before
  // its line.
  const Outcome r = assemble("start: .org 0x100\n.dw start, there\nhere:\nthere: .dw here\n");
  EXPECT_EQ(r.object,
            "0100: 01\n0101: 00\n0102: 01\n0103: 04\n"
            "0104: 01\n0105: 04\n");
  EXPECT_EQ(r.diagnostics, "");
  EXPECT_EQ(r.exit_status, 0);
}

TEST(Parser, FatalAndSyntaxErrors) {
  struct Row {
    std::string source;
    std::string diagnostics;
  };
  const Row rows[] = {
      {"", "line: 1, syntax error.\n"},
      {".db 1\n.db 2,", "line: 2, syntax error.\n"},  // a statement cut off
      {"a: b: .db 1\n", "line: 1, syntax error.\n"},  // two labels
      {"a\n", "line: 1, syntax error.\n"},            // a label needs its colon
      {"mvo a, #1\n", "line: 1, syntax error.\n"},    // a misspelt mnemonic
      {"$\n", "line: 1, syntax error.\n"},
      {".db 1\n.db 2 .db 3\n", "line: 2, syntax error.\n"},  // one statement per line
      {".nop\n", "line: 1, syntax error.\n"},
      {".db 1\n\n.db 2,\n", "line: 3, syntax error.\n"},
      // A NUL byte is a character no rule accepts, not the end of the input.
      {std::string(".db 1\n\0.db 2\n", 13), "line: 2, syntax error.\n"},
      {std::string(".db 1\0\n", 7), "line: 1, syntax error.\n"},
      // A name at the start of a line is a label at once, before its colon is seen.
      {"lbl:\nlbl:\n", "line: 2, Attempt to redefine symbol: lbl.\n"},
      {"Loop: .db 1\nLOOP: .db 2\n", "line: 2, Attempt to redefine symbol: Loop.\n"},
      {"acc:\n", "line: 1, Attempt to redefine symbol: ACC.\n"},
      {"p1 .db 1\n", "line: 1, Attempt to redefine symbol: P1.\n"},
      {"x: .db 1\nx junk\n", "line: 2, Attempt to redefine symbol: x.\n"},
      {".equ x, 5\nx:\n", "line: 2, Attempt to redefine symbol: x.\n"},
      {".flag f, 0x20.1\nf: .db 1\n", "line: 2, Attempt to redefine symbol: f.\n"},
      // A line's own checks come before anything of the next line is scanned (08 is an
      // invalid octal number).
      {"x: .db 1\nx 08\n", "line: 2, Attempt to redefine symbol: x.\n"},
      {".org 0xFFFF\n.db 1\n.db 08\n", "line: 2, Location counter has exceeded 16-bits.\n"},
  };
  for (const Row& row : rows) {
    const Outcome r = assemble(row.source);
    EXPECT_EQ(r.diagnostics, row.diagnostics) << row.source;
    EXPECT_EQ(r.exit_status, 1) << row.source;
    // Every one of them ends the run in the first pass: nothing is listed.
    EXPECT_EQ(r.listing, "") << row.source;
  }
}

TEST(Parser, LastLineNeedsNoNewlineWhenItHoldsNoStatement) {
  for (const char* source : {".db 1\n; the end", ".db 1\n   \t", ".db 1\n"}) {
    const Outcome r = assemble(source);
    EXPECT_EQ(r.diagnostics, "") << source;
    EXPECT_EQ(r.object, "2000: 01\n") << source;
    // The comment without its line feed ends the input and is not listed.
    EXPECT_EQ(r.listing, "2000: 01           .db 1\n") << source;
  }
}

TEST(Parser, ALastStatementWithoutALineFeedEndsAsIfItHadOne) {
  // Each source, without its final line feed, gives exactly what it gives with it: object,
  // listing, diagnostics and exit status, in every object format.
  const std::string sources[] = {
      "nop",
      ".db 1\n.db 2 ; comment",
      "x:",
      "  mov a, #1\r",
      "\tsjmp *",
      ".db 1\n.org 0x100\nloop: djnz r2, loop",
      ".db \"" + std::string(110, 'x') + "\"",  // longer than the listing's capture
      ".db 300",                                // a counted error of the second pass
      ".db 1\nljmp nowhere",                    // a fatal error of the second pass
      ".equ k, 5\n.db k, later\nlater: .dw k",
      "mov a,",  // still a syntax error
      "mov a, #1 $",
  };
  for (const std::string& source : sources) {
    for (const char* format : {"hex", "byte", "od"}) {
      SCOPED_TRACE(source + " in " + format);
      const AssembleResult cut = assemble_in_memory(source, format);
      const AssembleResult whole = assemble_in_memory(source + "\n", format);
      EXPECT_EQ(cut.object, whole.object);
      EXPECT_EQ(cut.listing, whole.listing);
      EXPECT_EQ(cut.diagnostics, whole.diagnostics);
      EXPECT_EQ(cut.exit_status, whole.exit_status);
    }
  }
  // And the listing is the one written out in full.
  const Outcome r = assemble(".db 1\nx: .db 2 ; two");
  EXPECT_EQ(r.listing, "2000: 01           .db 1\n2001: 02           x: .db 2 ; two\n");
  EXPECT_EQ(r.object, "2000: 01\n2001: 02\n");
  EXPECT_EQ(r.exit_status, 0);
}

TEST(Parser, AByteOrderMarkAtTheStartIsSkipped) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string sources[] = {
      "nop\n",
      "; comment\n.db 1\n",
      "start: sjmp start\n",
      "\t.org 0\n\tljmp 0x30\n",
  };
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    const AssembleResult plain = assemble_in_memory(source, "byte");
    const AssembleResult marked = assemble_in_memory(bom + source, "byte");
    EXPECT_EQ(marked.diagnostics, "");
    EXPECT_EQ(marked.object, plain.object);
    EXPECT_EQ(marked.listing, plain.listing);
    EXPECT_EQ(marked.exit_status, 0);
  }
  // Only at the very start, and only the whole mark: elsewhere its bytes are stray characters.
  const std::string misplaced[] = {
      "nop\n" + bom + "nop\n",
      " " + bom + "nop\n",
      "\xEF\xBBnop\n",
      bom + bom + "nop\n",
  };
  for (const std::string& source : misplaced) {
    SCOPED_TRACE(source);
    const Outcome r = assemble(source);
    EXPECT_NE(r.diagnostics.find("syntax error"), std::string::npos);
    EXPECT_EQ(r.exit_status, 1);
  }
  // The mark alone is an empty program; the mark and a last line without its line feed.
  EXPECT_EQ(assemble(bom).diagnostics, "line: 1, syntax error.\n");
  const Outcome r = assemble(bom + ".db 7");
  EXPECT_EQ(r.object, "2000: 07\n");
  EXPECT_EQ(r.listing, "2000: 07           .db 7\n");
}

TEST(Parser, NulInsideACommentIsText) {
  const Outcome r = assemble(std::string("; a\0b\n.db 1\n", 12));
  EXPECT_EQ(r.diagnostics, "");
  EXPECT_EQ(r.listing, "                   ; a\n2000: 01           .db 1\n");
}

TEST(Parser, EachLineIsListedBeforeTheNextIsRead) {
  // The second pass stops on line 3; lines 1 and 2 are already in the listing and the
  // message names line 3.
  const Outcome r = assemble(".db 1\nok: .db 2\n.db nowhere\n.db 4\n");
  EXPECT_EQ(r.diagnostics, "line: 3, Undefined symbol nowhere.\n");
  EXPECT_EQ(r.listing,
            "2000: 01           .db 1\n"
            "2001: 02           ok: .db 2\n");
  EXPECT_EQ(r.exit_status, 1);
}

TEST(Parser, CountedErrorsCarryTheirOwnLine) {
  const Outcome r = assemble(".db 1\n.db 300\n\n.dw 70000, 1\n");
  EXPECT_EQ(r.diagnostics,
            "line: 2, Expression greater than 8-bits.\n"
            "line: 4, Expression greater than 16-bits.\n");
  EXPECT_EQ(r.object, "2000: 01\n2001: 2c\n2002: 11\n2003: 70\n2004: 00\n2005: 01\n");
}

// The parser's stack holds 500 entries: the start state, then one per symbol shifted or
// reduced and not yet consumed by its rule. Every line after the first keeps one more below
// it (the lines before it), and a label two more (its name and colon).
std::string nested(int depth) {
  return std::string(static_cast<std::size_t>(depth), '(') + "1" +
         std::string(static_cast<std::size_t>(depth), ')');
}

// 1+1+...+1 with `terms` terms.
std::string sum_of_ones(int terms) {
  std::string text = "1";
  for (int i = 1; i < terms; ++i) text += "+1";
  return text;
}

TEST(Parser, StackLimit) {
  struct Row {
    std::string source;
    bool overflows;
    int line;
  };
  const Row rows[] = {
      {".db " + nested(495) + "\n", false, 1},
      {".db " + nested(496) + "\n", true, 1},
      {".db 0\n.db " + nested(494) + "\n", false, 2},
      {".db 0\n.db " + nested(495) + "\n", true, 2},
      {"x: .db " + nested(493) + "\n", false, 1},
      {"x: .db " + nested(494) + "\n", true, 1},
      // Unary minus: one entry per sign; the value's sign flips with each.
      {".db " + std::string(496, '-') + "1\n", false, 1},
      {".db " + std::string(497, '-') + "1\n", true, 1},
      // Deep nesting far past the limit stops at the limit, without deep recursion.
      {".db " + nested(100000) + "\n", true, 1},
      {".db " + std::string(100000, '-') + "1\n", true, 1},
      // A long left-associative chain is reduced as it goes and never grows the stack.
      {".dw " + sum_of_ones(60000) + "\n", false, 1},
  };
  for (const Row& row : rows) {
    const Outcome r = assemble(row.source);
    const std::string where = row.source.substr(0, 40);
    if (row.overflows) {
      EXPECT_EQ(r.diagnostics, "line: " + std::to_string(row.line) + ", yacc stack overflow.\n")
          << where;
      EXPECT_EQ(r.exit_status, 1) << where;
    } else {
      EXPECT_EQ(r.diagnostics, "") << where;
      EXPECT_EQ(r.exit_status, 0) << where;
    }
  }
}

}  // namespace
}  // namespace tarvik

#if TARVIK_CHECK_STACK_ACCOUNT
// The check that every parse function runs under: it passes exactly one new entry, and stays
// silent while a fatal diagnostic unwinds through the function.
TEST(StackCheckDeathTest, AbortsUnlessOneEntryWasLeft) {
  int depth = 3;
  {
    const tarvik::StackCheck check(depth);
    ++depth;
  }
  EXPECT_DEATH({ const tarvik::StackCheck check(depth); }, "left 0 entries, not 1");
  EXPECT_DEATH(
      {
        const tarvik::StackCheck check(depth);
        depth += 2;
      },
      "left 2 entries, not 1");
  EXPECT_THROW(
      {
        const tarvik::StackCheck check(depth);
        throw tarvik::FatalError{};
      },
      tarvik::FatalError);
}
#endif
