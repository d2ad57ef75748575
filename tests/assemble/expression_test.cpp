#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "driver/in_memory.h"

namespace tarvik {
namespace {

constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();

// The 32 bits of the value an expression gives, read back from the object: `v` is equated
// to it and laid down as two words, high half first. x, y and z are 5, 6 and 1.
struct Evaluated {
  std::int32_t value = 0;
  std::string diagnostics;
  int exit_status = 1;
};

Evaluated evaluate(const std::string& expression) {
  const std::string source = ".equ x, 5\n.equ y, 6\n.equ z, 1\n.equ v, " + expression +
                             "\n.dw (v >> 16) & 0xFFFF, v & 0xFFFF\n";
  const AssembleResult result = assemble_in_memory(source, "byte");
  Evaluated out;
  out.diagnostics = result.diagnostics;
  out.exit_status = result.exit_status;
  // Each line of the byte format is "aaaa: bb".
  std::uint32_t value = 0;
  int bytes = 0;
  for (std::size_t at = 0; at + 9 <= result.object.size(); at += 9) {
    value = value << 8 |
            static_cast<std::uint32_t>(std::stoul(result.object.substr(at + 6, 2), nullptr, 16));
    ++bytes;
  }
  if (result.exit_status == 0) {
    EXPECT_EQ(bytes, 4) << expression;
  }
  out.value = static_cast<std::int32_t>(value);
  return out;
}

TEST(Expression, Values) {
  struct Row {
    const char* expression;
    std::int32_t expected;
  };
  const Row rows[] = {
      // Precedence: shifts, then | and &, then unary minus, then * / %, then + and -.
      {"1 + 2 | 4", 7},
      {"2 * 3 & 1", 2},
      {"1 | 2 << 3", 17},
      {"(1 | 2) << 3", 24},
      {"6 & 3 | 8", 10},
      {"x & y | z", 5},
      {"x + y * z", 11},
      {"10 - 2 * 3", 4},
      {"-3 >> 1", -1},
      {"(-3) >> 1", -2},
      {"-1 | 4", -5},
      {"-1 + 2", 1},
      {"- 2 - 1", -3},
      {"x | -y | z", -3},  // x | -(y | z)
      {"x - -y", 11},
      {"x << -1", int_min},
      {"x << - 1 | 32", int_min},  // x << -(1 | 32), a shift by 31
      {"1 + -2 * 3", -5},          // 1 + ((-2) * 3)
      // Left associativity within a level.
      {"2 - 1 - 1", 0},
      {"12 / 4 / 3", 1},
      {"1 << 2 << 3", 32},
      {"100 >> 2 >> 1", 12},
      {"((((x))))", 5},
      // The star: the location counter in operand position, multiplication after an operand.
      {"*", 0x2000},
      {"* * 2", 0x4000},
      {"2 * *", 0x4000},
      {"(*) - * + 'A'", 65},
      // Shifts are two tokens, blanks allowed between; counts use their low five bits.
      {"2 > > 1", 1},
      {"1 << 32", 1},
      {"1 << 33", 2},
      {"1 >> 32", 1},
      {"-16 >> 2", -4},
      {"0x80000000 >> 4", static_cast<std::int32_t>(0xF8000000u)},
      {"(-1) >> 31", -1},
      {"-1 >> 31", 0},  // -(1 >> 31)
      // 32-bit wrapping, truncating division.
      {"0x7FFFFFFF + 1", int_min},
      {"65535 * 65537", -1},
      {"-0x80000000", int_min},
      {"-7 / 2", -3},
      {"-7 % 2", -1},
      {"7 % -2", 1},
      {"0x80000000 / -1", int_min},
      {"0x80000000 % -1", 0},
  };
  for (const Row& row : rows) {
    const Evaluated result = evaluate(row.expression);
    EXPECT_EQ(result.value, row.expected) << row.expression;
    EXPECT_EQ(result.diagnostics, "") << row.expression;
    EXPECT_EQ(result.exit_status, 0) << row.expression;
  }
}

TEST(Expression, NotAnExpression) {
  for (const char* expression :
       {"1 <> 2", "+1", "~1", "1 ^ 2", "()", "(1", "1)", "1 2", "x y", "1 +", "--", "1 ! 2",
        "1 = 2", "1 < > 2", "1 & & 2", "high 1", "high(1", "!"}) {
    const Evaluated result = evaluate(expression);
    EXPECT_EQ(result.diagnostics, "line: 4, syntax error.\n") << expression;
    EXPECT_EQ(result.exit_status, 1) << expression;
  }
}

struct Outcome {
  std::string object;
  std::string diagnostics;
  int exit_status;
};

Outcome assemble(const std::string& source) {
  const AssembleResult result = assemble_in_memory(source, "byte");
  return {result.object, result.diagnostics, result.exit_status};
}

TEST(Expression, ForwardReferencesWaitForTheSecondPass) {
  const Outcome r = assemble(".dw later + 1, later - here\nhere:\n.db 0\nlater:\n");
  EXPECT_EQ(r.object, "2000: 20\n2001: 06\n2002: 00\n2003: 01\n2004: 00\n");
  EXPECT_EQ(r.diagnostics, "");
}

TEST(Expression, UndefinedSymbolIsReportedInTheSecondPassForTheLeftmostName) {
  const Outcome r = assemble(".db 1\n.dw 1 + nowhere * elsewhere\n");
  EXPECT_EQ(r.diagnostics, "line: 2, Undefined symbol nowhere.\n");
  EXPECT_EQ(r.exit_status, 1);
}

TEST(Expression, DivisionByZero) {
  struct Row {
    const char* source;
    const char* object;
    const char* diagnostics;
  };
  const Row rows[] = {
      // A known zero divisor: counted in the first pass, which then ends the run.
      {".db 7 / 0\n", "", "line: 1, Division by zero.\n"},
      {".db 7 % (1 - 1)\n", "", "line: 1, Division by zero.\n"},
      // Not yet known in the first pass: nothing then; the second pass counts it once and
      // the result is 0.
      {".dw 7 / z, 7 % z\n.equ z, 0\n", "2000: 00\n2001: 00\n2002: 00\n2003: 00\n",
       "line: 1, Division by zero.\nline: 1, Division by zero.\n"},
      // The unknown divisor's meaningless value is never divided by.
      {".dw 7 / z\nz: .db 2\n", "2000: 00\n2001: 00\n2002: 02\n", ""},
  };
  for (const Row& row : rows) {
    const Outcome r = assemble(row.source);
    EXPECT_EQ(r.object, row.object) << row.source;
    EXPECT_EQ(r.diagnostics, row.diagnostics) << row.source;
    EXPECT_EQ(r.exit_status, *row.diagnostics == '\0' ? 0 : 1) << row.source;
  }
}

TEST(Expression, ReducedOnlyOnATokenThatCanFollowAnExpression) {
  // A name cannot follow an expression: the division is never reduced. A closing parenthesis
  // can (elsewhere in the grammar), so the division is done before the line is rejected.
  const Outcome name = assemble(".db 7 / 0 junk\n");
  EXPECT_EQ(name.diagnostics, "line: 1, syntax error.\n");
  const Outcome paren = assemble(".db 7 / 0 )\n");
  EXPECT_EQ(paren.diagnostics, "line: 1, Division by zero.\nline: 1, syntax error.\n");
}

TEST(Expression, UnknownInTheFirstPassEvenWhenItCannotMatter) {
  for (const char* source :
       {".equ v, later & 0\nlater:\n", ".org later * 0\nlater:\n", ".skip 0 * later\nlater:\n"}) {
    const Outcome r = assemble(source);
    EXPECT_EQ(r.diagnostics, "line: 1, Expression is undefined in pass 1.\n") << source;
    EXPECT_EQ(r.exit_status, 1) << source;
  }
}

}  // namespace
}  // namespace tarvik
