#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assemble/conditionals.h"
#include "assemble/explanations.h"
#include "assemble/instruction_forms.h"
#include "assemble/macro_expander.h"
#include "assemble/statement_record.h"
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
  /// Thrown, past every line's recovery, when a run that goes on after its errors has
  /// counted `stop_after_errors` of them: counting more would tell a reader nothing, and
  /// each costs a line passed over.
  struct TooManyErrors {};
  static constexpr int stop_after_errors = 10000;
  /// The fatal errors that the passes went on after.
  int recovered_errors() const { return recovered_errors_; }

  /// Looks for the lines that `warnings` reports, from the next pass on.
  void set_warnings(Warnings* warnings) { warnings_ = warnings; }
  /// The addresses of the relocatable segments (Intel-style) that the next first pass takes,
  /// in the order the source declares them; `repeated`: that pass reads the source again, and
  /// warns of nothing the pass before it warned of.
  void assume_segment_bases(std::vector<std::int32_t> bases, bool repeated) {
    assumed_bases_ = std::move(bases);
    repeated_first_pass_ = repeated;
  }
  /// Where the first pass placed them, once their sizes were known.
  const std::vector<std::int32_t>& placed_segment_bases() const { return placed_bases_; }
  /// Whether they were placed elsewhere than the first pass assumed: it must run again.
  bool segments_moved() const { return !placed_bases_.empty() && placed_bases_ != assumed_bases_; }
  /// The generic jumps and calls, by their order in the source, that the next first pass
  /// makes long (LJMP, LCALL) although their targets lie further down.
  void assume_long_jumps(std::vector<bool> long_jumps) { long_jumps_ = std::move(long_jumps); }
  const std::vector<bool>& long_jumps() const { return long_jumps_; }
  /// Whether the first pass found a jump to a target further down that two bytes do not reach:
  /// it must run again with that jump long (long_jumps).
  bool jumps_grew() const { return jumps_grew_; }

  /// Whether the next first pass keeps the statement record (statement_record.h) that lets
  /// the second pass write the object and the listing without parsing again.
  void keep_statement_record(bool keep) { recording_ = keep; }
  /// After a first pass that reported nothing: whether its record serves the second pass.
  bool statement_record_usable() const;
  /// The second pass from the record: the recorded lines written from it, the others parsed
  /// again where they stand. Only when statement_record_usable().
  void replay_statement_record();
  /// How many lines the second pass has written from the record so far.
  std::size_t lines_written_from_record() const { return lines_from_record_; }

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
  [[gnu::always_inline]] void shift() {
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
      parse_line_recovering(false);
    } else {
      parse_line();
    }
  }
  /// `intel`: the line is an Intel-style one (parse_intel_line).
  void parse_line_recovering(bool intel);
  /// parse_line_or_recover for a line of the syntax that the run reads.
  void parse_any_line_or_recover() {
    if (state_.syntax != Syntax::intel) {
      parse_line_or_recover();
    } else if (recover_) {
      parse_line_recovering(true);
    } else {
      parse_intel_line();
    }
  }
  /// The name that begins a line when macros are defined or it is "call": a macro call (no
  /// label; parse_statement takes it), the generic CALL (`shifted` set), or a label.
  [[gnu::noinline]] SymbolEntry* parse_line_word(SymbolEntry& name, int& shifted);
  /// A statement that begins with a name: the generic CALL, or a macro call.
  [[gnu::noinline]] std::int32_t parse_word_statement();
  /// label_name -> TK_IDENT, with the first pass's redefinition check.
  SymbolEntry* parse_label_name();
  /// statement up to and including its newline, listed in the second pass; its byte count.
  /// `shifted`: a generic CALL whose word parse_line has shifted already.
  std::int32_t parse_statement(int shifted = 0);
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
  /// The operands that begin with a prefix operator, and Intel-style two-character texts.
  [[gnu::noinline]] ExprValue parse_prefix_operand();
  /// HIGH or LOW, its word shifted: the operand's bits 15..8 or 7..0.
  ExprValue apply_byte_function(int function);
  /// The relations, the logical operators and the Intel-style operator words.
  [[gnu::noinline]] ExprValue apply_word_operator(int op, ExprValue left, ExprValue right,
                                                  std::size_t op_offset);
  /// `op_offset` is where the operator stands, for the report of a division by zero. Inline:
  /// the word operators' call back into it would otherwise keep it out of the expression loop.
  [[gnu::always_inline]] inline ExprValue apply_binary(int op, ExprValue left, ExprValue right,
                                                       std::size_t op_offset);
  /// The counted error "Division by zero" at the operator at `op_offset`.
  [[gnu::cold]] void division_by_zero(std::size_t op_offset);
  /// The defined names close to `name`, for the report that it is undefined.
  std::string close_names(std::string_view name) const;
  /// "Expression is undefined in pass 1", naming the first undefined name of the expression.
  [[noreturn]] void undefined_in_pass_one();

  // ---- the statement record (statement_replay.cpp) ----
  /// Whether the values that only the second pass checks are known now: in the second pass,
  /// and in a first pass that keeps the record, which checks them without a report (until the
  /// line is to be parsed again anyway).
  bool values_final() const { return values_final_; }
  /// Brings values_final() up to date with the pass and the line being recorded.
  void refresh_values_final() {
    values_final_ =
        state_.current_pass == Pass::emit || (recording_ && !line_spoilt_ && line_unknowns_ == 0);
  }
  /// Ends the recording of this first pass: the second pass parses every line.
  void stop_recording();
  /// In a first pass that records: whether the expression just parsed, which began after
  /// `operands_before` operands had been read, is one name not yet defined and the line's
  /// only unknown: it becomes a fixup of `kind` (the second pass evaluates and checks it), and
  /// the caller makes no check of its own.
  /// Inline: every target and word operand asks, and only a recording first pass with an
  /// unknown name goes on to the claim.
  bool claim_fixup(std::size_t operands_before, OperandFixup::Kind kind) {
    return line_unknowns_ == 1 && recording_ && claim_unknown_name(operands_before, kind);
  }
  bool claim_unknown_name(std::size_t operands_before, OperandFixup::Kind kind);
  /// The second pass: puts the values of `row`'s fixups into `bytes`, false when a name is
  /// still not defined or a check fails.
  bool apply_fixups(const StatementRecord& row, std::span<std::uint8_t> bytes,
                    std::size_t& next_fixup) const;
  /// A value check that failed: the counted error in the second pass; in the first, the line
  /// is parsed again by the second pass, which reports it there.
  void value_error(std::string_view message, const DiagnosticDetail& detail);
  /// The line is parsed again by the second pass: a value it checks is not known yet, or a
  /// check fails.
  void spoil_line() {
    line_spoilt_ = true;
    values_final_ = state_.current_pass == Pass::emit;
  }
  /// The bit address of bit `bit` of `base`, with its checks where values_final().
  std::int32_t bit_address_of(std::int32_t base, int bit, std::size_t at);
  /// Where a recorded line begins: nothing of it noted yet.
  void start_recorded_line() {
    line_spoilt_ = false;
    line_flags_ = 0;
    line_jumps_ = jump_choices_.size();
    line_unknowns_ = 0;
    line_fixups_.clear();
    refresh_values_final();
  }
  /// The first pass's row for the line just parsed, before the counter moves on by `count`.
  void record_line(std::int32_t count);
  /// An Intel-style definition of `name` that the record can hold: one that gives a name no
  /// line has defined before, a SET name its new value, or a predefined register its own
  /// value; any other ends the recording.
  void record_intel_definition(SymbolEntry& name, std::int32_t value, SymbolKind kind);
  /// Fills in `row`'s text (`text`, in the file being read), file, line and address; false,
  /// with the recording ended, when its fields cannot hold them.
  bool start_row(std::string_view text, StatementRecord& row);
  /// The first pass's row for a line that a false condition passed over, listed as `text`
  /// without an address.
  void record_passed_over_line(std::string_view text);
  /// Gives the line's fixups their places among its `byte_count` bytes; false when one has
  /// none.
  bool place_fixups(std::size_t byte_count);
  static constexpr std::size_t max_fixups = 255;
  /// Notes a definition that the second pass makes again.
  void record_definition(SymbolEntry& entry, std::int32_t value, SymbolKind kind);
  /// The line's listed text, and whether its row shows the address.
  void record_listing(std::string_view text, bool show_address) {
    line_text_ = text;
    if (show_address) line_flags_ |= StatementRecord::show_address;
  }

  // ---- what the warnings look at (parser.cpp) ----
  /// Set for a pass in which the warnings look at what the parser reads.
  bool warning_checks() const { return checking_; }
  /// The pieces of an operand of an expression, for the warnings (kept out of the parse
  /// functions, which run for every expression).
  /// The piece of the operand that the lookahead begins.
  [[gnu::cold]] void record_operand();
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
  /// .if, .else, .endif (IF, ELSE, ENDIF), at the word, after `lead` tokens (the period).
  void parse_conditional(ConditionalWord conditional, int lead);
  /// The IF-like words beside IF itself: IFN, IFDEF, IFNDEF, IFB, IFNB, IFIDN, IFDIF and the
  /// ELSEIF of each (ELSEIF, ELSEIFN, ELSEIFDEF, ...), at the word.
  void parse_intel_conditional(int word);
  static bool is_condition_word(int kind);
  /// .macro, .rept, .irp, .exitm and .endm, at the word after the period; false for any other
  /// word.
  bool parse_macro_directive(const SymbolEntry& word);
  /// Passes over the lines that a false condition leaves out, listing each without address
  /// and following only the structure of nested blocks, up to the .else or .endif that ends
  /// them (which is left to be read) or the end of the current file.
  void skip_lines();
  /// Reads on in the file that the line just finished included.
  void enter_included_file(const SourceFile& file);
  /// At the end of an included file: its blocks must be closed; back in the including file.
  void leave_included_file();

  // ---- the Intel-style syntax (intel_statements.cpp) ----
  /// program in the Intel-style syntax: its lines up to the end of the input or END.
  int parse_intel_source();
  /// One Intel-style line: a label with its colon and a statement, or a definition
  /// (NAME EQU ...), a macro definition or call; runs the line's actions.
  void parse_intel_line();
  /// The statement after a label, or of a line without one; its byte count. Leaves one entry,
  /// none for an empty statement (`empty` is set then).
  std::int32_t parse_intel_statement(bool& empty);
  /// NAME EQU|SET|BIT|DATA|IDATA|XDATA|CODE value, after NAME; leaves one entry with NAME's.
  void parse_intel_definition(SymbolEntry& name);
  /// The value of EQU or BIT: an expression, or a bit written base.bit.
  ExprValue parse_bit_or_value();
  /// CSEG, DSEG, ISEG, XSEG, BSEG [AT address], and RSEG.
  void parse_segment_selection(int word);
  /// A line of controls ($MOD52, $INCLUDE(...), $NOLIST, ...) or of the preprocessor
  /// (#include, #define), found before its line is read as tokens; listed and acted on. False
  /// when the next line is none of them.
  bool take_control_line();
  /// The controls of a $ line; returns the statements that some of them stand for ($SET), to
  /// be read in the line's place.
  std::string run_controls(std::string_view text);
  /// The statement that a $IF, $ELSEIF, $ELSE, $ENDIF line (the text after its $) or a #if,
  /// #ifdef, #ifndef, #elif, #else, #endif line (`preprocessor`) stands for: IF, ELSEIF,
  /// ELSE or ENDIF, with its value.
  std::string conditional_statement(std::string_view body, bool preprocessor);
  /// `sfr NAME = value;`, `sfr16 NAME = value;` or `sbit NAME = reg^bit;` as the definition
  /// it stands for (NAME DATA value, NAME BIT reg.bit); empty for any other line.
  static std::string c_header_declaration(std::string_view line);
  void run_preprocessor_line(std::string_view text);
  /// Reads the include file `name` (written as the source has it) once the line is done.
  void include_named(std::string_view name);
  /// Puts back the predefined names of the 8051 and 8052 ($MOD51), or removes them
  /// ($NOMOD51).
  void set_predefined_names(bool present);
  /// USING n: AR0..AR7 name the registers of bank n.
  void define_bank_registers(std::int32_t bank);
  /// Where the Intel-style segments stand at the start of a pass.
  void start_intel_pass();
  /// The listing line of a statement in the current segment (second pass).
  void list_statement(std::string_view text, bool show_address);
  /// The same in another segment, in an included file or expansion, or under $NOLIST.
  [[gnu::noinline]] void list_special_statement(std::string_view text, bool show_address);

  // ---- segments (segments.cpp) ----
  /// The counter of the selected segment: the location counter in the code space.
  std::int32_t& current_counter();

  void start_segments();
  /// First pass: `count` bytes from `address` of an absolute segment are taken.
  void note_absolute_use(std::int32_t address, std::int32_t count);
  /// First pass: USING names register bank `bank`, which takes its eight bytes of RAM.
  void note_bank_use(std::int32_t bank);
  /// Keeps the selected segment's counter, before another is selected.
  void leave_segment();
  void select_code_counter(std::int32_t address);
  /// NAME SEGMENT type, after NAME; leaves one entry with NAME's.
  void parse_segment_declaration(SymbolEntry& name);
  /// At the end of the first pass: places the relocatable segments (placed_segment_bases).
  void place_segments();

  // ---- macros, in both syntaxes (macro_expander.cpp) ----
  /// NAME MACRO params / .macro NAME params, after its line: the body up to ENDM.
  void define_macro(SymbolEntry& name, std::vector<std::string> params);
  /// The parameter names of MACRO or PUBLIC: names separated by commas, up to the newline;
  /// leaves one entry.
  std::vector<std::string> parse_name_list();
  /// A call of macro `name`, its name shifted: the rest of the line is its arguments, and the
  /// line ends (the newline is the lookahead); the expansion is read once the line is done.
  void prepare_macro_call(SymbolEntry& name);
  /// REPT count / IRP name, <items> / IRPC name, chars, at its `word` (TK_REPT, TK_IRP,
  /// TK_IRPC): the body up to ENDM is read and expanded once the line is done. Leaves one
  /// entry.
  void parse_repeat(int word);
  /// What a line leaves to be done once it is listed: an include to enter, a body to read,
  /// an expansion to enter, an expansion to leave (EXITM).
  void finish_line_actions() {
    if (line_work_) run_line_actions();
  }
  [[gnu::noinline]] void run_line_actions();
  /// EXITM: the rest of the innermost expansion is left out.
  void exit_macro();
  /// The body lines of a MACRO, REPT or IRP up to their ENDM, listed as they are read.
  std::string capture_body();
  /// Reads on in `text`, the expansion of `what` (a macro's name, REPT, IRP, #define) called
  /// on line `call_line`; `in_place` when it is the call's own line rewritten, `unlisted`
  /// when its lines are left out of the listing.
  void enter_expansion(std::string_view text, std::string_view what, int call_line,
                       bool in_place = false, bool unlisted = false);
  /// The macro that `name` names, or nullptr.
  const MacroDefinition* macro_named(const SymbolEntry& name) const;
  /// How many included files and expansions are open, lines rewritten in place left out.
  std::size_t source_depth() const { return frames_.size() - in_place_frames_; }

  // ---- generic jumps (generic_jumps in instructions.cpp) ----
  /// JMP or CALL with a target: SJMP, AJMP or LJMP, ACALL or LCALL, as the first pass chose.
  std::int32_t parse_generic_jump(bool call);
  /// At the end of the first pass: marks long each near jump whose target two bytes miss.
  void check_near_jumps();

  // ---- instructions (instructions.cpp) ----
  /// instruction: the lookahead is a mnemonic token (or `shifted`, a generic CALL whose word
  /// the caller has shifted already). Parses its operands, emits its bytes in the second
  /// pass and returns its length; leaves one entry (the instruction).
  std::int32_t parse_instruction(int shifted = 0);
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
  MacroExpander macros_;
  /// What each open frame of the lexer is: an included file or an expansion, with the name
  /// that the diagnostics of its lines give and what to restore on the way back.
  struct SourceFrame {
    bool expansion = false;
    std::string name;    ///< What the diagnostics of its lines name.
    std::string macro;   ///< An expansion's macro (REPT, IRP for those).
    std::string origin;  ///< An expansion's first call from a file: its file and line.
    std::string_view outer_name;
    std::uint16_t outer_file = 0;
    /// A line rewritten in its place (a #define name replaced, a $IF or #ifdef read as IF):
    /// its conditional blocks belong to the source around it.
    bool in_place = false;
    /// Its lines are not listed: the line it stands for is, as written.
    bool unlisted = false;
    /// Its text is a line whose #define names are replaced already, as far as they go: its
    /// lines are not searched for them again.
    bool defines_replaced = false;
  };
  /// Whether the line being read stands in the main source or in a file that it includes,
  /// rather than in an expansion.
  bool reading_files() const {
    return frames_.empty() ||
           std::none_of(frames_.begin(), frames_.end(),
                        [](const SourceFrame& frame) { return frame.expansion || frame.in_place; });
  }
  // A deque: the names of the frames outside stay where they are while frames come and go.
  std::deque<SourceFrame> frames_;
  std::size_t in_place_frames_ = 0;
  /// An expansion to read once the current line is done, and the macro it expands.
  std::string_view pending_expansion_;
  std::string pending_expansion_macro_;
  /// A body to read once the current line is done: a macro's, or a REPT's or IRP's.
  enum class PendingBody : std::uint8_t { none, macro, rept, irp, irpc };
  PendingBody pending_body_ = PendingBody::none;
  SymbolEntry* pending_macro_ = nullptr;
  std::vector<std::string> pending_params_;
  std::int32_t pending_count_ = 0;
  std::string pending_param_;
  std::string pending_items_;
  bool exit_pending_ = false;
  /// Set with any of the pending actions above, and with pending_include_.
  bool line_work_ = false;

  // Intel-style segments: the space the statements go to, and each space's counter.
  enum class Space : std::uint8_t { code, data, idata, xdata, bit };
  /// The space that a segment type (CODE, DATA, ...) or an absolute segment's word (CSEG,
  /// DSEG, ...) names.
  static std::optional<Space> segment_space(int word);
  Space space_ = Space::code;
  std::array<std::int32_t, 5> space_counters_{};
  bool end_seen_ = false;
  bool listing_suspended_ = false;
  /// Where a relocatable segment may be placed: anywhere (UNIT), from the start of a page of
  /// 256 bytes (PAGE), within one page (INPAGE) or one block of 2 KB (INBLOCK), or in the
  /// bit-addressable RAM, 20h to 2Fh (BITADDRESSABLE).
  enum class Relocation : std::uint8_t { unit, page, inpage, inblock, bitaddressable };
  /// Whether `size` bytes from `base` (size > 0) lie where `relocation` lets a segment go.
  static bool fits_relocation(Relocation relocation, std::size_t base, std::size_t size);
  struct RelocatableSegment {
    const SymbolEntry* name = nullptr;
    Space space = Space::code;
    Relocation relocation = Relocation::unit;
    std::int32_t base = 0;     ///< Its address in this pass.
    std::int32_t counter = 0;  ///< Where it goes on when it is selected again.
    std::int32_t size = 0;
  };
  static constexpr std::size_t no_segment = static_cast<std::size_t>(-1);
  std::vector<RelocatableSegment> segments_;
  std::size_t segment_ = no_segment;  ///< The selected relocatable segment, or none.
  /// The bytes that absolute segments take: code, internal RAM, XDATA, bits.
  std::array<std::vector<bool>, 4> used_;
  std::vector<std::int32_t> assumed_bases_;
  std::vector<std::int32_t> placed_bases_;
  bool repeated_first_pass_ = false;
  /// The choice of every generic JMP and CALL of the first pass, in order, and how many the
  /// second pass has taken again.
  std::vector<std::uint8_t> jump_choices_;
  std::size_t jumps_replayed_ = 0;
  /// The jumps of the first pass to targets further down, taken as two bytes long.
  struct NearJump {
    std::size_t ordinal;  ///< Its place among the generic jumps.
    std::uint32_t next_address;
    const SymbolEntry* target;  ///< The first name of the target that was not defined yet.
    bool call;
  };
  std::vector<NearJump> near_jumps_;
  std::vector<bool> long_jumps_;
  bool jumps_grew_ = false;
  /// The binding level of each token kind as a binary operator in this run's syntax.
  const std::uint8_t* binary_levels_ = nullptr;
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

  /// The first pass keeps the statement record; it stops for good at a line the record
  /// cannot hold.
  bool recording_ = false;
  bool values_final_ = false;
  StatementRecords record_;
  /// The line being recorded: whether the second pass parses it again, its flags, its text,
  /// its definition, and where it begins (after the newline of the line before it).
  bool line_spoilt_ = false;
  std::uint8_t line_flags_ = 0;
  std::string_view line_text_;
  RecordedDefinition line_definition_;
  std::size_t line_jumps_ = 0;
  Lexer::Cursor line_cursor_;
  std::size_t lines_from_record_ = 0;
  /// The names of the line not yet defined and not claimed as a fixup; the last one read.
  int line_unknowns_ = 0;
  const SymbolEntry* last_unknown_ = nullptr;
  std::vector<OperandFixup> line_fixups_;
  /// Operands of expressions read so far (parse_expr_operand).
  std::size_t operands_read_ = 0;

  static constexpr int no_lookahead = -2;
  int depth_ = 0;  ///< Entries on the stack account, the start state included.
  int lookahead_ = no_lookahead;
};

}  // namespace tarvik
