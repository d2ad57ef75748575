#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assemble/conditionals.h"
#include "assemble/explanations.h"
#include "assemble/instruction_forms.h"
#include "assemble/warnings.h"
#include "base/run_state.h"
#include "scan/token.h"

namespace tarvik {

class CodeEmitter;
class Diagnostics;
class Lexer;
struct SymbolEntry;
enum class SymbolKind : std::uint8_t;
class ListingWriter;
class SourceFiles;
struct SourceFile;

/// The source grammar, parsed by recursive descent that keeps the same account of its stack
/// as a table-driven LALR(1) parser would: every token shifted and every nonterminal reduced
/// counts one entry until the rule that consumes it is reduced, and a push onto 500 entries
/// is "yacc stack overflow". Each parse_* function below leaves exactly one new entry (its
/// nonterminal) on that account. Actions run in grammar order; a token is read only when the
/// grammar needs it, so a line is listed before the next line is scanned.
///
/// Each parse function carries its rule above it, in the form `///  lhs ::= rhs`. The rules live in
///   parser.cpp             program, lines, statements, labels, directives, expressions;
///   source_directives.cpp  .include, .if, .else and .endif, and the lines passed over;
///   instructions.cpp       instruction: each mnemonic with its fixed tokens or operand class;
///   operand_forms.cpp      the operand classes and their building blocks (registers, bits,
///                          jump targets).
/// The encodings the instructions emit are the rows of instruction_forms.cpp.
class Parser {
 public:
  static constexpr int stack_limit = 500;
  /// The binding level of + and -, the loosest binary operators.
  static constexpr int loosest_level = 1;

  /// An expression's value: its number and whether every name in it was defined. Small
  /// enough to be passed and returned in a register.
  struct ExprValue {
    std::int32_t number = 0;
    bool defined = false;
  };

  Parser(RunState& state, Diagnostics& diag, Lexer& lexer, CodeEmitter& emitter,
         ListingWriter* listing, SourceFiles& files)
      : state_(state),
        diag_(diag),
        lexer_(lexer),
        emitter_(emitter),
        listing_(listing),
        files_(files) {}

  /// One pass over the whole source. Returns 0 at the accepted end of input; every error is
  /// a FatalError thrown through Diagnostics.
  int parse_source();

  /// Goes on after a fatal error in a line: the line is passed over, its label (or the name
  /// that it defines) takes the location counter so that no use of it is reported as well,
  /// and the listing and the object receive nothing more.
  void set_recovery(bool recover) { recover_ = recover; }
  /// The fatal errors that the passes went on after.
  int recovered_errors() const { return recovered_errors_; }

  /// Looks for the lines that `warnings` reports, from the next pass on.
  void set_warnings(Warnings* warnings) { warnings_ = warnings; }

 private:
  // ---- token and stack primitives (parser.cpp) ----
  /// Kind of the lookahead token, reading it first when none is held (end of input is 0; a NUL
  /// byte of the source is 256, a kind that no rule accepts). Inline: most calls find the
  /// lookahead held.
  int peek() { return lookahead_ != no_lookahead ? lookahead_ : read_lookahead(); }
  /// Reads the next token into the lookahead and returns its kind.
  int read_lookahead();
  /// The lookahead's value, read first when none is held; valid until the next token is
  /// read.
  const SemanticValue& peek_value();
  /// Consumes the lookahead and pushes it: "yacc stack overflow" when 500 entries are held.
  void shift() {
    peek();
    if (depth_ >= stack_limit) stack_overflow();
    ++depth_;
    lookahead_ = no_lookahead;
  }
  /// Reduces a rule with `rhs_length` symbols: pops them and pushes its left-hand side.
  void reduce(int rhs_length) { depth_ -= rhs_length - 1; }
  /// Drops the lookahead unread, so that the next peek() reads a new token.
  void forget_lookahead() { lookahead_ = no_lookahead; }
  /// Shifts the lookahead if it is `kind`, otherwise "syntax error".
  void expect(int kind) {
    if (peek() != kind) syntax_error(kind);
    shift();
  }
  /// "yacc stack overflow".
  [[noreturn]] void stack_overflow();
  /// "syntax error"; `expected` is the kind that was wanted, 0 when one of several was. The
  /// editor form and the records say what was found and what would be accepted.
  /// Gives `entry` its value and kind, with the file and line that define it.
  void define_symbol(SymbolEntry& entry, std::int32_t value, SymbolKind kind);
  [[noreturn]] void syntax_error(int expected = 0);
  /// The line being parsed, for the explanations of its diagnostics.
  SourceLineAt current_line() const;
  /// Where the lookahead begins, read first when none is held: an operand's first byte.
  std::size_t operand_offset();

  // ---- shared nonterminals (parser.cpp) ----
  /// expr, with the yacc precedences; leaves one entry.
  [[gnu::always_inline]] ExprValue parse_expr() {
    if (checking_) [[unlikely]]
      return parse_recorded_expr();
    return parse_expr_above(loosest_level);
  }

  /// byte_operand -> expr: range-checked in the second pass; the value unchanged.
  std::int32_t parse_byte_operand();
  /// word_operand -> expr.
  std::int32_t parse_word_operand();

  // ---- lines, directives and expression levels (parser.cpp) ----
  /// line: an optional label and its colon, then the statement; runs the line's actions.
  void parse_line();
  /// parse_line, and with recovery the passing over of a line that a fatal error ended.
  [[gnu::always_inline]] void parse_line_or_recover() {
    if (recover_) {
      parse_line_recovering();
    } else {
      parse_line();
    }
  }
  void parse_line_recovering();
  /// label_name -> TK_IDENT, with the first pass's redefinition check.
  SymbolEntry* parse_label_name();
  /// statement up to and including its newline, listed in the second pass; its byte count.
  std::int32_t parse_statement();
  /// directive, from its '.': its byte count.
  std::int32_t parse_directive();
  std::int32_t parse_byte_list();
  std::int32_t parse_word_list();
  /// address_expr -> expr: known in the first pass and within 16 bits, or fatal.
  std::int32_t parse_address_expr();
  /// flag_target -> flag_base TK_BITSEL: the bit address.
  std::int32_t parse_flag_target();
  /// An expr whose binary operators all bind at `min_level` or tighter.
  ExprValue parse_expr_above(int min_level);
  /// The operand of a binary operator: a primary, or a unary minus with its own operand.
  ExprValue parse_expr_operand();
  /// Syntax error unless the lookahead lets an expression rule be reduced.
  void check_expr_lookahead();
  /// `op_offset` is where the operator stands, for the report of a division by zero.
  ExprValue apply_binary(int op, ExprValue left, ExprValue right, std::size_t op_offset);
  /// The defined names close to `name`, for the report that it is undefined.
  std::string close_names(std::string_view name) const;
  /// "Expression is undefined in pass 1", naming the first undefined name of the expression.
  [[noreturn]] void undefined_in_pass_one();

  // ---- what the warnings look at (parser.cpp) ----
  /// Set for a pass in which the warnings look at what the parser reads.
  bool warning_checks() const { return checking_; }
  /// The pieces of an operand of an expression, for the warnings (kept out of the parse
  /// functions, which run for every expression).
  [[gnu::cold]] void record_number(std::int32_t number);
  [[gnu::cold]] void record_location(std::int32_t address);
  [[gnu::cold]] void record_name(const SymbolEntry& entry);
  [[gnu::cold]] void record_negate();
  [[gnu::cold]] void record_binary(int op, std::size_t op_offset);
  [[gnu::cold]] void record_group(std::size_t open);
  /// Notes a piece of the expression being parsed, while the warnings look at expressions.
  void record_piece(const ExprPiece& piece) {
    if (expr_depth_ > 0) expr_pieces_.push_back(piece);
  }
  /// The operand piece of the name or number that the lookahead is.
  ExprPiece operand_piece(std::int32_t value);
  /// parse_expr while the warnings look: the pieces of the expression are kept, checked, and
  /// folded into one operand piece, which last_expr_ keeps.
  ExprValue parse_recorded_expr();
  /// The expression just parsed as a direct source operand, where '#' would make it a number.
  void check_direct_source();

  // ---- included files and conditional assembly (source_directives.cpp) ----
  /// The directives whose words are no keywords, at the word after the period: .include,
  /// .if, .else and .endif. Completes the directive begun by parse_directive.
  std::int32_t parse_source_directive();
  /// Passes over the lines that a false condition leaves out, listing each without address
  /// and following only the structure of nested blocks, up to the .else or .endif that ends
  /// them (which is left to be read) or the end of the current file.
  void skip_lines();
  /// Reads on in the file that the line just finished included.
  void enter_included_file(const SourceFile& file);
  /// At the end of an included file: its blocks must be closed; back in the including file.
  void leave_included_file();

  // ---- instructions (instructions.cpp) ----
  /// instruction: the lookahead is a mnemonic token. Parses its operands, emits its bytes in
  /// the second pass and returns its length; leaves one entry (the instruction).
  std::int32_t parse_instruction();
  // ---- operand forms and instructions ----
  /// Emits, in the second pass, the opcode of the mnemonic's row for the mode's form with the
  /// mode's bits, then the operand bytes; returns the length. A form that the mnemonic lacks
  /// is "Invalid addressing mode".
  std::int32_t emit_instruction(int mnemonic, const OperandMode& mode);

  /// The operands of MOV, ANL, ORL and XRL, whose class the lookahead decides.
  OperandMode parse_data_operands(int mnemonic);
  OperandMode parse_acc_source();
  OperandMode parse_carry_source();
  /// direct_dest after its `byte_operand ','`.
  OperandMode parse_direct_dest(std::int32_t direct);
  /// mov_operands that begin with a register, '@', DPTR or C.
  OperandMode parse_mov_operands();
  /// mov_operands after `byte_operand ','`.
  OperandMode parse_mov_operands_from_direct(std::int32_t direct);
  /// mov_operands `byte_operand TK_BITSEL ',' TK_C`, at the bit selector; `byte_at` is where
  /// the byte address begins.
  OperandMode parse_mov_selected_bit(std::int32_t byte_address, std::size_t byte_at);
  OperandMode parse_bit_branch_operands();
  OperandMode parse_djnz_operands();
  OperandMode parse_cjne_operands();
  OperandMode parse_inc_dec_operand();
  OperandMode parse_bit_or_acc_operand();
  OperandMode parse_page_target();
  OperandMode parse_long_target();
  OperandMode parse_rel_target();

  int parse_register();
  int parse_indirect_register();
  std::int32_t parse_bit_base();
  std::int32_t parse_bit_address();
  std::int32_t parse_rel_target2();
  std::int32_t parse_rel_target3();
  /// A jump target after an instruction's last operand: the expression, once the newline
  /// shows that it is complete.
  std::int32_t parse_target_expr();
  /// target - (location_counter + length), with the counted error beyond -128..+127.
  std::int32_t relative_offset(std::int32_t target, std::int32_t length);
  // ---- end of operand forms and instructions ----

  RunState& state_;
  Diagnostics& diag_;
  Lexer& lexer_;
  CodeEmitter& emitter_;
  ListingWriter* listing_;
  SourceFiles& files_;
  Conditionals conditionals_;
  /// The file that the current line's .include names, entered once the line is done.
  const SourceFile* pending_include_ = nullptr;
  bool label_on_line_ = false;

  /// The first name of the current .org, .skip or .equ expression that was not yet defined,
  /// and where it stands; the address expression's own start.
  const SymbolEntry* first_undefined_ = nullptr;
  std::size_t first_undefined_at_ = 0;
  std::size_t address_expr_at_ = 0;
  /// Where the jump target being parsed begins.
  std::size_t target_at_ = 0;

  bool recover_ = false;
  int recovered_errors_ = 0;
  /// The label or the .equ or .flag name that the current line defines, once it is read.
  SymbolEntry* line_defines_ = nullptr;
  SymbolEntry* line_label_ = nullptr;
  /// The current line is an .if whose block is not open yet.
  bool if_pending_ = false;

  Warnings* warnings_ = nullptr;
  bool checking_ = false;
  /// The pieces of the expressions being parsed, outermost first, and how deep in them the
  /// parser is.
  std::vector<ExprPiece> expr_pieces_;
  int expr_depth_ = 0;
  ExprPiece last_expr_;

  static constexpr int no_lookahead = -2;
  int depth_ = 0;  ///< Entries on the stack account, the start state included.
  int lookahead_ = no_lookahead;
};

}  // namespace tarvik
