#pragma once

#include <cstdint>

#include "driver/run_state.h"
#include "scan/token.h"

namespace tarvik {

class CodeEmitter;
class Diagnostics;
class Lexer;
class ListingWriter;
struct KeywordEntry;

/// The source grammar, parsed by recursive descent that keeps the same account of its stack
/// as a table-driven LALR(1) parser would: every token shifted and every nonterminal reduced
/// counts one entry until the rule that consumes it is reduced, and a push onto 500 entries
/// is "yacc stack overflow". Each parse_* function below leaves exactly one new entry (its
/// nonterminal) on that account. Actions run in grammar order; a token is read only when the
/// grammar needs it, so a line is listed before the next line is scanned.
class Parser {
 public:
  static constexpr int stack_limit = 500;

  Parser(RunState& state, Diagnostics& diag, Lexer& lexer, CodeEmitter& emitter,
         ListingWriter* listing)
      : state_(state), diag_(diag), lexer_(lexer), emitter_(emitter), listing_(listing) {}

  /// One pass over the whole source. Returns 0 at the accepted end of input; every error is
  /// a FatalError thrown through Diagnostics.
  int parse_source();

 private:
  // ---- token and stack primitives (parser.cpp) ----
  /// Kind of the lookahead token, reading it first when none is held (end of input is 0).
  int peek();
  /// The lookahead's value; valid after peek().
  const SemanticValue& peek_value();
  /// Consumes the lookahead and pushes it: "yacc stack overflow" when 500 entries are held.
  void shift();
  /// Reduces a rule with `rhs_length` symbols: pops them and pushes its left-hand side.
  void reduce(int rhs_length);
  /// Shifts the lookahead if it is `kind`, otherwise "syntax error".
  void expect(int kind);
  [[noreturn]] void syntax_error();

  // ---- shared nonterminals (parser.cpp) ----
  /// expr, with the yacc precedences; leaves one entry.
  SemanticValue parse_expr();
  /// byte_operand -> expr: range-checked in the second pass; the value unchanged.
  std::int32_t parse_byte_operand();
  /// word_operand -> expr.
  std::int32_t parse_word_operand();

  // ---- instructions (instructions.cpp) ----
  /// instruction: the lookahead is a mnemonic token. Parses its operands, emits its bytes in
  /// the second pass and returns its length; leaves one entry (the instruction).
  std::int32_t parse_instruction();

  RunState& state_;
  Diagnostics& diag_;
  Lexer& lexer_;
  CodeEmitter& emitter_;
  ListingWriter* listing_;

  int depth_ = 0;            ///< Entries on the stack account, the start state included.
  int lookahead_ = -2;       ///< -2 when no lookahead is held.
  SemanticValue lookahead_value_;
};

}  // namespace tarvik
