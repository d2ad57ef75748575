#include "assemble/parser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "assemble/code_emitter.h"
#include "assemble/expr_arithmetic.h"
#include "assemble/stack_check.h"
#include "assemble/value_checks.h"
#include "base/diagnostics.h"
#include "base/source_chars.h"
#include "listing/listing_writer.h"
#include "scan/lexer.h"
#include "scan/source_files.h"
#include "scan/symbol_table.h"

namespace tarvik {

namespace {

constexpr int end_of_input = 0;
// The lexer hands a NUL byte over as kind 0, which would read as the end of the input; it is
// moved to a kind that no rule accepts, so that it is a syntax error.
constexpr int stray_nul = 256;

// How each syntax reads its expressions: the binding level of every token kind as a binary
// operator (0: none; a larger level binds more tightly), and what the unary operators take.
struct ExprSyntax {
  std::array<std::uint8_t, TK_KIND_END> binary{};
  int lowest = 1;
  int unary_minus_operand = 0;    ///< The loosest level that the operand of a unary - takes.
  int not_operand = 0;            ///< The same for NOT (Intel-style) and ! (default).
  int byte_function_operand = 0;  ///< The same for HIGH and LOW.
  std::uint32_t true_value = 1;   ///< The value of a true relation.
};

struct OperatorLevel {
  int kind;
  std::uint8_t level;
};

template <std::size_t N>
constexpr ExprSyntax make_expr_syntax(const OperatorLevel (&rows)[N], int unary_minus, int not_op,
                                      int byte_function, std::uint32_t true_value) {
  ExprSyntax syntax;
  for (const OperatorLevel& row : rows) {
    syntax.binary[static_cast<std::size_t>(row.kind)] = row.level;
  }
  syntax.unary_minus_operand = unary_minus;
  syntax.not_operand = not_op;
  syntax.byte_function_operand = byte_function;
  syntax.true_value = true_value;
  return syntax;
}

// The default syntax, loosest first: || ; && ; the relations ; + - ; * / % ; unary - and ! ;
// | & ; the shifts, each two tokens (> > or < <). Unary minus sits between the bitwise and
// the multiplicative operators, so -3 >> 1 is -(3 >> 1) while -3 * 2 is (-3) * 2.
constexpr OperatorLevel default_operators[] = {
    {TK_LOGICAL_OR, 1}, {TK_LOGICAL_AND, 2},
    {TK_EQ, 3},         {TK_NE, 3},
    {TK_LT, 3},         {TK_LE, 3},
    {TK_GT, 3},         {TK_GE, 3},
    {'+', 4},           {'-', 4},
    {'*', 5},           {'/', 5},
    {'%', 5},           {'|', 7},
    {'&', 7},           {'>', 8},
    {'<', 8},
};
constexpr ExprSyntax default_expr_syntax = make_expr_syntax(default_operators, 7, 7, 7, 1);

// ASM51's order, loosest first: OR XOR ; AND ; NOT ; the relations ; + - (unary too) ;
// * / MOD SHL SHR ; HIGH LOW. A true relation is all ones (0FFFFh in 16 bits). The
// preprocessor's || and && (in #if) stand with OR and AND.
constexpr OperatorLevel intel_operators[] = {
    {TK_LOGICAL_OR, 1}, {TK_LOGICAL_AND, 2},
    {TK_OR, 1},         {TK_XOR, 1},
    {TK_AND, 2},        {TK_EQ, 4},
    {TK_NE, 4},         {TK_LT, 4},
    {TK_LE, 4},         {TK_GT, 4},
    {TK_GE, 4},         {'+', 5},
    {'-', 5},           {'*', 6},
    {'/', 6},           {TK_MOD, 6},
    {TK_SHL, 6},        {TK_SHR, 6},
};
constexpr ExprSyntax intel_expr_syntax = make_expr_syntax(intel_operators, 6, 4, 7, 0xFFFFFFFFu);

const ExprSyntax& expr_syntax(Syntax syntax) {
  return syntax == Syntax::intel ? intel_expr_syntax : default_expr_syntax;
}

// The default syntax's generic CALL is a name, so that "call" can still be a label.
bool is_call_word(std::string_view name) {
  return name.size() == 4 && compare_nocase(name, "call") == 0;
}

// The default syntax's HIGH(x) and LOW(x) are names followed by a parenthesis.
int byte_function_of(std::string_view name) {
  // Most names are neither: the first letter tells at once.
  const char first = name.empty() ? '\0' : static_cast<char>(name[0] | 0x20);
  if (first == 'h' && name.size() == 4 && compare_nocase(name, "high") == 0) return TK_HIGH;
  if (first == 'l' && name.size() == 3 && compare_nocase(name, "low") == 0) return TK_LOW;
  return 0;
}

// Tokens that can follow a complete expression somewhere in the grammar: the rules of an
// expression are reduced on these and on the operators, and on nothing else.
constexpr bool can_follow_expr(int kind) {
  return kind == '\n' || kind == ',' || kind == ')' || kind == TK_BITSEL;
}

Parser::ExprValue known(std::uint32_t value) {
  Parser::ExprValue result;
  result.number = static_cast<std::int32_t>(value);
  result.defined = true;
  return result;
}

// The value of a binary operator: known when both operands are.
Parser::ExprValue combined(std::uint32_t value, Parser::ExprValue left, Parser::ExprValue right) {
  Parser::ExprValue result = known(value);
  result.defined = left.defined && right.defined;
  return result;
}

}  // namespace

// ---- token and stack primitives ----

int Parser::read_lookahead() {
  int kind = lexer_.next_token();
  // A statement on a last line without a line feed ends as if the line feed were there.
  if (kind < 0 && lexer_.finish_last_line()) kind = '\n';
  lookahead_ = kind < 0 ? end_of_input : kind == 0 ? stray_nul : kind;
  return lookahead_;
}

const SemanticValue& Parser::peek_value() {
  peek();
  // The lexer keeps the value of the token it read last, which is the lookahead until the
  // next token is read.
  return lexer_.token_value();
}

void Parser::stack_overflow() {
  diag_.parser_error("yacc stack overflow");
}

void Parser::syntax_error(int expected) {
  const int found = peek();
  // Past the errors that are shown, an explanation would only be thrown away.
  if (!diag_.wants_detail()) diag_.parser_error("syntax error");
  const std::size_t start = lexer_.token_offset();
  // The end of a line or of the input is a place between characters, not a range.
  const bool at_end = found == '\n' || found == end_of_input;
  const SourceLineAt line = current_line();
  DiagnosticDetail detail =
      explain_syntax_error(line, {found, start, at_end ? start : lexer_.token_end()}, expected);
  // A program written for the Intel-style syntax is told of the option that reads it.
  if (state_.syntax == Syntax::standard && looks_intel_style(line) &&
      detail.hint.find("-fsyntax=intel") == std::string::npos) {
    detail.hint += detail.hint.empty() ? "an Intel-style line: assemble with -fsyntax=intel"
                                       : ", or assemble with -fsyntax=intel";
  }
  diag_.parser_error("syntax error", detail);
}

SourceLineAt Parser::current_line() const {
  return {lexer_.source_text(), lexer_.line_offset(), lexer_.line_tokens()};
}

std::size_t Parser::operand_offset() {
  peek();
  return lexer_.token_offset();
}

void Parser::undefined_in_pass_one() {
  DiagnosticDetail detail;
  if (first_undefined_ != nullptr) {
    detail = explain_undefined(first_undefined_->name, first_undefined_at_, true);
  }
  diag_.fatal("Expression is undefined in pass 1", detail);
}

std::string Parser::close_names(std::string_view name) const {
  return diag_.wants_detail() ? close_symbols(name, lexer_.symbols()) : std::string();
}

void Parser::define_symbol(SymbolEntry& entry, std::int32_t value, SymbolKind kind) {
  entry.value = value;
  entry.kind = kind;
  entry.file = state_.source_file;
  entry.line = state_.line_number;
}

// ---- lines ----

void Parser::list_statement(std::string_view text, bool show_address) {
  if (state_.current_pass != Pass::emit || !state_.listing_enabled || listing_ == nullptr) return;
  if (space_ != Space::code || listing_suspended_ || !frames_.empty()) [[unlikely]] {
    list_special_statement(text, show_address);
    return;
  }
  listing_->list_line(text, show_address, emitter_.location_counter, emitter_.line_bytes());
}

///  program   ::= line_list
///  line_list ::= line_list line | line
int Parser::parse_source() {
  binary_levels_ = expr_syntax(state_.syntax).binary.data();
  jumps_replayed_ = 0;
  if (state_.current_pass == Pass::define) {
    jump_choices_.clear();
    near_jumps_.clear();
  } else {
    recording_ = false;
  }
  // The record's first line begins where the source does.
  if (recording_) {
    record_ = StatementRecords{};
    line_cursor_ = lexer_.mark();
  }
  emitter_.keep_first_pass_bytes(recording_);
  refresh_values_final();
  macros_.start_pass(state_.current_pass);
  // A pass that ended inside an expansion or an included file (at END) left their name in
  // the run state; each pass begins in the main source.
  frames_.clear();
  in_place_frames_ = 0;
  state_.source_file = 0;
  state_.source_name = {};
  if (state_.syntax == Syntax::intel) return parse_intel_source();
  depth_ = 1;
  const StackCheck check(depth_);
  lookahead_ = no_lookahead;
  checking_ = warnings_ != nullptr && warnings_->active();

  // There is no rule for an empty program: the end of the input is accepted only after a
  // line, and only where a new line could begin.
  conditionals_.rewind();
  parse_line_or_recover();
  reduce(1);  // line_list -> line
  for (;;) {
    if (!conditionals_.assembling()) skip_lines();
    if (peek() == end_of_input) {
      // The end of an included file is where a new line could begin: the including file
      // goes on.
      if (!lexer_.in_included_source()) break;
      leave_included_file();
      continue;
    }
    parse_line_or_recover();
    reduce(2);  // line_list -> line_list line
  }
  conditionals_.check_closed(0, state_, diag_);
  reduce(1);  // program -> line_list
  if (state_.current_pass == Pass::define) check_near_jumps();
  return 0;
}

void Parser::parse_line_recovering(bool intel) {
  const int depth = depth_;
  line_defines_ = nullptr;
  line_label_ = nullptr;
  if_pending_ = false;
  try {
    if (intel) {
      parse_intel_line();
    } else {
      parse_line();
    }
  } catch (const FatalError&) {
    ++recovered_errors_;
    // The run fails: the first pass stops before the second, and the second writes no object.
    if (!diag_.last_repeated()) ++state_.error_count;
    state_.listing_enabled = false;
    emitter_.stop_output();
    // A label takes the counter, as it would have; a name that a directive defines takes 0,
    // which fits every operand.
    if (line_defines_ != nullptr && !line_defines_->defined() &&
        state_.current_pass == Pass::define) {
      const bool label = line_defines_ == line_label_;
      define_symbol(*line_defines_, label ? emitter_.location_counter : 0,
                    label ? SymbolKind::label : SymbolKind::equ);
    }
    // The lines up to its .endif are read as if the .if held, so that its .else and .endif
    // find their block.
    if (if_pending_) {
      conditionals_.open_if(1, state_, source_depth(), lexer_.line_offset(), diag_);
    }
    lexer_.skip_rest_of_line();
    forget_lookahead();
    emitter_.clear_line_bytes();
    pending_include_ = nullptr;
    expr_depth_ = 0;
    expr_pieces_.clear();
    // The line counts as one, as a line parsed to its end does.
    depth_ = depth + 1;
    if (state_.error_count >= stop_after_errors) throw TooManyErrors{};
  }
}

///  line ::= label_name ':' statement
///         |  statement
void Parser::parse_line() {
  const StackCheck check(depth_);
  if (recording_) start_recorded_line();
  SymbolEntry* label = nullptr;
  int shifted = 0;
  if (peek() == TK_IDENT) {
    SymbolEntry& name = *peek_value().symbol;
    if (!macros_.empty() || is_call_word(name.name)) [[unlikely]] {
      label = parse_line_word(name, shifted);
    } else {
      label = parse_label_name();
      expect(':');
    }
    // Only with its colon is the name a label: a mnemonic misspelt at the start of a line is
    // none.
    line_defines_ = label;
    line_label_ = label;
  }
  label_on_line_ = label != nullptr;
  const bool has_statement = checking_ && (label != nullptr || peek() != '\n');
  const std::int32_t count = parse_statement(shifted);

  // The label takes the counter as the statement left it: after a .org on the same line,
  // before the line's own bytes.
  if (label != nullptr && state_.current_pass == Pass::define) {
    define_symbol(*label, emitter_.location_counter, SymbolKind::label);
  }
  if (warning_checks()) warnings_->line_done(has_statement, emitter_.line_bytes().size());
  if (recording_) record_line(count);
  emitter_.advance_location(count);
  emitter_.clear_line_bytes();
  reduce(label != nullptr ? 3 : 1);
  finish_line_actions();
  // The next line begins here, unless this one's actions open a file or an expansion.
  if (recording_) line_cursor_ = lexer_.mark();
}

///  statement ::= 'call' expr | macro_name arguments      (after a label)
std::int32_t Parser::parse_word_statement() {
  SymbolEntry& name = *peek_value().symbol;
  if (is_call_word(name.name)) {
    shift();
    --depth_;
    return parse_instruction(TK_CALL);
  }
  if (macros_.empty() || macro_named(name) == nullptr) syntax_error();
  shift();
  prepare_macro_call(name);
  return 0;
}

SymbolEntry* Parser::parse_line_word(SymbolEntry& name, int& shifted) {
  // A macro's name begins a statement, not a label: parse_statement takes it.
  if (!macros_.empty() && macro_named(name) != nullptr) return nullptr;
  if (!is_call_word(name.name)) {
    SymbolEntry* label = parse_label_name();
    expect(':');
    return label;
  }
  shift();
  if (peek() != ':') {
    // Counted again where the instruction takes its word.
    --depth_;
    shifted = TK_CALL;
    return nullptr;
  }
  reduce(1);
  if (state_.current_pass == Pass::define && name.defined()) {
    diag_.fatal("Attempt to redefine symbol: " + std::string(name.name),
                explain_redefinition(name.name));
  }
  shift();
  return &name;
}

///  label_name ::= TK_IDENT
SymbolEntry* Parser::parse_label_name() {
  const StackCheck check(depth_);
  if (peek() != TK_IDENT) syntax_error();
  SymbolEntry* entry = peek_value().symbol;
  shift();
  reduce(1);
  // Reduced before the next token is read: a defined name at the start of a line is reported
  // even when no colon follows it.
  if (state_.current_pass == Pass::define && entry->defined()) {
    diag_.fatal("Attempt to redefine symbol: " + std::string(entry->name),
                explain_redefinition(entry->name));
  }
  return entry;
}

///  statement ::= directive '\n'
///              |  instruction '\n'
///              |  '\n'
std::int32_t Parser::parse_statement(int shifted) {
  const StackCheck check(depth_);
  const int first = shifted != 0 ? shifted : peek();
  std::int32_t count = 0;
  if (shifted != 0) {
    count = parse_instruction(shifted);
  } else if (first == TK_IDENT) {
    count = parse_word_statement();
  } else if (first == '.') {
    count = parse_directive();
  } else if (is_mnemonic(first)) {
    count = parse_instruction();
  } else if (first != '\n') {
    syntax_error();
  }

  if (peek() != '\n') syntax_error();
  // The newline's text is the line's capture, valid only until the next token is read: the
  // line is listed before that.
  const std::string_view text = peek_value().text;
  shift();
  const bool show_address = first != '\n';
  reduce(show_address ? 2 : 1);
  if (recording_) record_listing(text, show_address);
  list_statement(text, show_address);
  return count;
}

// ---- directives ----

///  directive ::= '.' TK_ORG address_expr
///              |  '.' TK_BYTE byte_list
///              |  '.' TK_WORD word_list
///              |  '.' TK_SKIP address_expr
///              |  '.' TK_EQU label_name ',' expr
///              |  '.' TK_FLAG TK_IDENT ',' flag_target
///              |  '.' TK_END
///              |  '.' TK_IDENT ...      (.include, .if, .else, .endif: parse_source_directive)
std::int32_t Parser::parse_directive() {
  const StackCheck check(depth_);
  expect('.');
  switch (peek()) {
    case TK_ORG: {
      shift();
      const std::int32_t origin = parse_address_expr();
      reduce(3);
      if (warnings_ != nullptr) warnings_->origin_set();
      line_flags_ |= StatementRecord::origin;
      emitter_.location_counter = origin;
      emitter_.clear_line_bytes();
      emitter_.set_object_address(origin);
      return 0;
    }
    case TK_BYTE:
    case TK_WORD: {
      const bool bytes = peek() == TK_BYTE;
      shift();
      const std::int32_t count = bytes ? parse_byte_list() : parse_word_list();
      if (peek() != '\n') syntax_error();
      reduce(3);
      return count;
    }
    case TK_SKIP: {
      shift();
      const std::int32_t count = parse_address_expr();
      // The counter would not move while the object output jumped backwards: the two would
      // disagree from here on.
      if (count < 0) {
        DiagnosticDetail detail;
        detail.offset = address_expr_at_;
        detail.message = "the .skip count " + std::to_string(count) + " is negative";
        diag_.fatal("Skip count is negative", detail);
      }
      reduce(3);
      line_flags_ |= StatementRecord::skip;
      emitter_.set_object_address(
          static_cast<std::int32_t>(static_cast<std::uint32_t>(emitter_.location_counter) +
                                    static_cast<std::uint32_t>(count)));
      return count;
    }
    case TK_EQU: {
      shift();
      SymbolEntry* name = parse_label_name();
      line_defines_ = name;
      expect(',');
      first_undefined_ = nullptr;
      const ExprValue value = parse_expr();
      if (peek() != '\n') syntax_error();
      reduce(5);
      if (!value.defined) undefined_in_pass_one();
      define_symbol(*name, value.number, SymbolKind::equ);
      if (recording_) record_definition(*name, value.number, SymbolKind::equ);
      return 0;
    }
    case TK_FLAG: {
      shift();
      if (peek() != TK_IDENT) syntax_error();
      // A plain identifier, not a label_name: .flag replaces any value without a check.
      SymbolEntry* name = peek_value().symbol;
      line_defines_ = name;
      shift();
      expect(',');
      const std::int32_t bit_address = parse_flag_target();
      reduce(5);
      // A name defined before by anything but .flag (a label, a predefined or -D name, an
      // .equ) has the new value from here on in the first pass, but in the second already
      // above this line, where no line sets it again: the lines above read other values
      // than the first pass did. An earlier .flag sets it again in the second pass.
      if (recording_ && name->defined() && name->kind != SymbolKind::flag) stop_recording();
      define_symbol(*name, bit_address, SymbolKind::flag);
      if (recording_) record_definition(*name, bit_address, SymbolKind::flag);
      return 0;
    }
    case TK_END:
      // Ends nothing: the lines after it are assembled like all others.
      shift();
      reduce(2);
      if (warnings_ != nullptr) warnings_->end_seen();
      return 0;
    case TK_IDENT:
      // The words of .include, .if, .else and .endif are names, not keywords, so that a
      // label or a symbol may still be called so.
      return parse_source_directive();
    default:
      syntax_error();
  }
}

///  byte_list ::= byte_list ',' byte_operand
///              |  byte_list ',' TK_STRING
///              |  byte_operand
///              |  TK_STRING
std::int32_t Parser::parse_byte_list() {
  const StackCheck check(depth_);
  std::uint32_t count = 0;
  bool first = true;
  for (;;) {
    if (peek() == TK_STRING) {
      // The item is complete with its token: its bytes go out before the next token is read,
      // which would overwrite the string's text.
      const SemanticValue item = peek_value();
      shift();
      if (state_.current_pass == Pass::emit) {
        emitter_.put_code_string(item.text);
        count += static_cast<std::uint32_t>(item.text.size());
      } else {
        count += static_cast<std::uint32_t>(item.number);
        if (recording_) {
          // The record holds the bytes that the second pass emits.
          if (item.text.size() != static_cast<std::size_t>(item.number)) spoil_line();
          emitter_.put_code_string(item.text);
        }
      }
    } else {
      const std::int32_t item = parse_byte_operand();
      emitter_.put_code_byte(item);
      ++count;
    }
    reduce(first ? 1 : 3);
    first = false;
    if (peek() != ',') return static_cast<std::int32_t>(count);
    shift();
  }
}

///  word_list ::= word_list ',' word_operand
///              |  word_operand
std::int32_t Parser::parse_word_list() {
  const StackCheck check(depth_);
  std::uint32_t count = 0;
  bool first = true;
  for (;;) {
    const std::size_t fixups = line_fixups_.size();
    const std::int32_t item = parse_word_operand();
    // A word of the list that is a fixup stands where it is emitted, not at the line's end.
    if (line_fixups_.size() != fixups) {
      line_fixups_.back().position = static_cast<std::uint16_t>(emitter_.line_bytes().size());
    }
    emitter_.put_code_word(item);
    count += 2;
    reduce(first ? 1 : 3);
    first = false;
    if (peek() != ',') return static_cast<std::int32_t>(count);
    shift();
  }
}

///  address_expr ::= expr
std::int32_t Parser::parse_address_expr() {
  const StackCheck check(depth_);
  address_expr_at_ = operand_offset();
  first_undefined_ = nullptr;
  const ExprValue value = parse_expr();
  if (peek() != '\n') syntax_error();
  reduce(1);
  if (!value.defined) undefined_in_pass_one();
  if (!in_word_range(value.number)) {
    diag_.fatal("Value greater than 16-bits",
                explain_range(current_line(), address_expr_at_, value.number, false));
  }
  return value.number;
}

///  flag_target ::= flag_base TK_BITSEL
///  flag_base   ::= TK_IDENT | TK_NUMBER
std::int32_t Parser::parse_flag_target() {
  const StackCheck check(depth_);
  const std::size_t base_at = operand_offset();
  std::int32_t base = 0;
  if (peek() == TK_IDENT) {
    const SymbolEntry* entry = peek_value().symbol;
    shift();
    reduce(1);
    if (!entry->defined()) {
      DiagnosticDetail detail;
      detail.message = "'" + std::string(entry->name) + "' is not defined above this line";
      detail.hint = ".flag takes a base defined further up";
      diag_.fatal("Symbol " + std::string(entry->name) + " must be defined in pass 1", detail);
    }
    base = entry->value;
  } else if (peek() == TK_NUMBER) {
    base = peek_value().number;
    shift();
    reduce(1);
  } else {
    syntax_error();
  }

  if (peek() != TK_BITSEL) syntax_error();
  const int bit = peek_value().number;
  shift();
  reduce(2);
  return compose_bit_address(base, bit, diag_, base_at);
}

// ---- checked operands ----

///  byte_operand ::= expr
std::int32_t Parser::parse_byte_operand() {
  const StackCheck check(depth_);
  const std::size_t at = operand_offset();
  const ExprValue value = parse_expr();
  const int next = peek();
  if (next != '\n' && next != ',' && next != TK_BITSEL) syntax_error();
  reduce(1);
  if (values_final() && !in_byte_range(value.number)) {
    value_error("Expression greater than 8-bits",
                explain_range(current_line(), at, value.number, true));
  }
  return value.number;
}

///  word_operand ::= expr
std::int32_t Parser::parse_word_operand() {
  const StackCheck check(depth_);
  const std::size_t at = operand_offset();
  const std::size_t operands = operands_read_;
  const ExprValue value = parse_expr();
  const int next = peek();
  if (next != '\n' && next != ',') syntax_error();
  reduce(1);
  if (claim_fixup(operands, OperandFixup::Kind::word)) return value.number;
  if (values_final() && !in_word_range(value.number)) {
    value_error("Expression greater than 16-bits",
                explain_range(current_line(), at, value.number, false));
  }
  return value.number;
}

// ---- expressions ----

///  expr ::= expr ('+' | '-') expr            (loosest)
///         |  expr ('*' | '/' | '%') expr
///         |  '-' expr
///         |  expr ('|' | '&') expr
///         |  expr '>' '>' expr | expr '<' '<' expr   (tightest)
///         |  '(' expr ')' | '*' | TK_IDENT | TK_NUMBER
/// All binary operators are left-associative.
Parser::ExprValue Parser::parse_recorded_expr() {
  const std::size_t first = expr_pieces_.size();
  ++expr_depth_;
  const ExprValue value = parse_expr_above(loosest_level);
  --expr_depth_;
  if (expr_pieces_.size() > first) {
    const std::span<const ExprPiece> pieces(expr_pieces_.data() + first,
                                            expr_pieces_.size() - first);
    warnings_->expression(lexer_.source_text(), pieces, value.number);
    // What encloses the expression sees it as one operand.
    ExprPiece whole = pieces.front();
    if (pieces.size() > 1) {
      whole = ExprPiece{};
      whole.begin = pieces.front().begin;
      whole.end = pieces.back().end;
    }
    whole.value = value.number;
    expr_pieces_.resize(first);
    record_piece(whole);
    last_expr_ = whole;
  }
  if (expr_depth_ == 0) expr_pieces_.clear();
  return value;
}

void Parser::check_direct_source() {
  if (warning_checks()) warnings_->direct_source(lexer_.source_text(), last_expr_);
}

void Parser::record_operand() {
  switch (peek()) {
    case TK_NUMBER:
      record_number(peek_value().number);
      break;
    case '*':
    case '$':
      record_location(emitter_.location_counter);
      break;
    case TK_IDENT:
      record_name(*peek_value().symbol);
      break;
    case '-':
      record_negate();
      break;
    default:
      // A group is recorded once it is closed; the prefix operators record themselves.
      break;
  }
}

void Parser::record_number(std::int32_t number) {
  ExprPiece piece = operand_piece(number);
  piece.number = true;
  warnings_->number(lexer_.source_text(), piece.begin, piece.end, number);
  record_piece(piece);
}

void Parser::record_location(std::int32_t address) {
  ExprPiece piece = operand_piece(address);
  piece.end = piece.begin + 1;
  record_piece(piece);
}

void Parser::record_name(const SymbolEntry& entry) {
  ExprPiece piece = operand_piece(entry.value);
  piece.name = &entry;
  record_piece(piece);
}

void Parser::record_negate() {
  ExprPiece piece;
  piece.kind = ExprPiece::Kind::negate;
  piece.begin = lexer_.token_offset();
  record_piece(piece);
}

void Parser::record_binary(int op, std::size_t op_offset) {
  ExprPiece piece;
  piece.kind = ExprPiece::Kind::binary;
  piece.op = op;
  piece.begin = op_offset;
  record_piece(piece);
}

void Parser::record_group(std::size_t open) {
  if (expr_pieces_.empty()) return;
  // The group is one operand, written with its parentheses.
  ExprPiece& group = expr_pieces_.back();
  group.begin = open;
  group.end = operand_offset() + 1;
  group.name = nullptr;
  group.number = false;
}

ExprPiece Parser::operand_piece(std::int32_t value) {
  const std::string_view source = lexer_.source_text();
  ExprPiece piece;
  piece.value = value;
  piece.begin = lexer_.token_offset();
  piece.end = piece.begin;
  if (piece.end < source.size() && source[piece.end] == '\'') {
    // A character constant: the quote, the character or its escape, the closing quote.
    piece.end += piece.end + 1 < source.size() && source[piece.end + 1] == '\\' ? 4 : 3;
    piece.end = std::min(piece.end, source.size());
    return piece;
  }
  while (piece.end < source.size() && is_name_char(source[piece.end])) ++piece.end;
  return piece;
}

///  expr ::= operand, then binary operators of `min_level` and tighter, each reduced with
///           its right operand as `expr` -> expr OP expr
Parser::ExprValue Parser::parse_expr_above(int min_level) {
  const StackCheck check(depth_);
  ExprValue left = parse_expr_operand();
  for (;;) {
    const int op = peek();
    const int level = binary_levels_[op];
    if (level == 0 || level < min_level) return left;
    const std::size_t op_offset = lexer_.token_offset();
    shift();
    // A single '<' or '>' comes only as the first of a shift's two.
    const bool two_tokens = op == '<' || op == '>';
    if (two_tokens) expect(op);
    if (expr_depth_ > 0) [[unlikely]]
      record_binary(op, op_offset);
    // Left-associative: the right operand takes only operators that bind more tightly.
    const ExprValue right = parse_expr_above(level + 1);
    check_expr_lookahead();
    reduce(two_tokens ? 4 : 3);
    left = apply_binary(op, left, right, op_offset);
  }
}

///  expr ::= TK_NUMBER | '*' | TK_IDENT | '(' expr ')' | '-' expr
Parser::ExprValue Parser::parse_expr_operand() {
  const StackCheck check(depth_);
  ++operands_read_;
  if (expr_depth_ > 0) [[unlikely]]
    record_operand();
  const int kind = peek();
  // A number is the most common operand: it is told apart before the switch over the rest.
  if (kind == TK_NUMBER) {
    const std::int32_t number = peek_value().number;
    shift();
    reduce(1);
    return known(static_cast<std::uint32_t>(number));
  }
  switch (kind) {
    case '*':
    case '$':
      // In operand position the star (or the dollar) is the address of the statement's
      // first byte.
      shift();
      reduce(1);
      return known(static_cast<std::uint32_t>(emitter_.location_counter));
    case TK_STRING:
    case TK_HIGH:
    case TK_LOW:
    case TK_NOT:
    case '!':
    case '+':
      return parse_prefix_operand();
    case TK_IDENT: {
      const SymbolEntry* entry = peek_value().symbol;
      shift();
      if (const int function = byte_function_of(entry->name); function != 0) [[unlikely]] {
        if (state_.syntax == Syntax::standard && peek() == '(')
          return apply_byte_function(function);
      }
      reduce(1);
      ExprValue result;
      result.number = entry->value;
      result.defined = entry->defined();
      // Every name has been defined by the end of the first pass; the second pass reports
      // the leftmost one that never was, before anything to its right is read.
      if (!result.defined) {
        if (state_.current_pass == Pass::emit) {
          diag_.fatal("Undefined symbol " + std::string(entry->name),
                      explain_undefined(entry->name, lexer_.token_offset(), false,
                                        close_names(entry->name)));
        }
        // The record holds the value only as a fixup (claim_fixup); otherwise the second pass
        // parses the line again.
        if (recording_) {
          ++line_unknowns_;
          last_unknown_ = entry;
          refresh_values_final();
        }
        // Kept for a .org, .skip or .equ that needs the value at once.
        if (first_undefined_ == nullptr) {
          first_undefined_ = entry;
          first_undefined_at_ = lexer_.token_offset();
        }
      }
      return result;
    }
    case '(': {
      const std::size_t open = lexer_.token_offset();
      shift();
      const ExprValue inner = parse_expr();
      if (expr_depth_ > 0) [[unlikely]]
        record_group(open);
      expect(')');
      reduce(3);
      return inner;
    }
    case '-': {
      shift();
      // The operand swallows the shifts and the bitwise operators, not * or +.
      ExprValue result = parse_expr_above(expr_syntax(state_.syntax).unary_minus_operand);
      check_expr_lookahead();
      reduce(2);
      result.number = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(result.number));
      return result;
    }
    default:
      syntax_error();
  }
}

///  expr ::= TK_STRING | (HIGH | LOW | NOT | '!' | '+') expr
Parser::ExprValue Parser::parse_prefix_operand() {
  // The grouping warning rebuilds only the operators of both languages; a piece that no
  // operand or operator is keeps it from judging an expression with these.
  if (expr_depth_ > 0) [[unlikely]]
    record_binary(0, lexer_.token_offset());
  const int op = peek();
  if (op == TK_STRING) {
    // An Intel-style text of two characters is a 16-bit constant, the first one high.
    const std::string_view text = peek_value().text;
    if (state_.syntax != Syntax::intel || text.size() > 2) syntax_error();
    std::uint32_t value = 0;
    for (const char c : text) value = (value << 8) | static_cast<unsigned char>(c);
    shift();
    reduce(1);
    return known(value);
  }
  if (op == TK_HIGH || op == TK_LOW) {
    shift();
    return apply_byte_function(op);
  }
  // NOT is the Intel-style syntax's complement, ! the default's logical not; + is Intel-style.
  if ((op == '!' && state_.syntax == Syntax::intel) ||
      (op == '+' && state_.syntax != Syntax::intel)) {
    syntax_error();
  }
  shift();
  const ExprSyntax& syntax = expr_syntax(state_.syntax);
  ExprValue result = parse_expr_above(op == '+' ? syntax.unary_minus_operand : syntax.not_operand);
  check_expr_lookahead();
  reduce(2);
  if (op == TK_NOT) {
    result.number = static_cast<std::int32_t>(~static_cast<std::uint32_t>(result.number));
  } else if (op == '!') {
    result.number = result.number == 0 ? 1 : 0;
  }
  return result;
}

void Parser::check_expr_lookahead() {
  const int next = peek();
  if (binary_levels_[next] == 0 && !can_follow_expr(next)) syntax_error();
}

///  expr ::= (HIGH | LOW) expr     (the default syntax: high '(' expr ')', low '(' expr ')')
/// The word is shifted.
Parser::ExprValue Parser::apply_byte_function(int function) {
  ExprValue result;
  if (state_.syntax == Syntax::intel) {
    result = parse_expr_above(expr_syntax(state_.syntax).byte_function_operand);
    check_expr_lookahead();
    reduce(2);
  } else {
    expect('(');
    result = parse_expr();
    expect(')');
    reduce(4);
  }
  const std::uint32_t value = static_cast<std::uint32_t>(result.number);
  result.number =
      static_cast<std::int32_t>(function == TK_HIGH ? (value >> 8) & 0xFFu : value & 0xFFu);
  return result;
}

Parser::ExprValue Parser::apply_word_operator(int op, ExprValue left, ExprValue right,
                                              std::size_t op_offset) {
  // The Intel-style words do what their signs do.
  switch (op) {
    case TK_MOD:
      return apply_binary('%', left, right, op_offset);
    case TK_AND:
      return apply_binary('&', left, right, op_offset);
    case TK_OR:
      return apply_binary('|', left, right, op_offset);
    case TK_SHL:
      return apply_binary('<', left, right, op_offset);
    default:
      break;
  }
  const std::uint32_t a = static_cast<std::uint32_t>(left.number);
  const std::uint32_t b = static_cast<std::uint32_t>(right.number);
  const std::uint32_t truth = expr_syntax(state_.syntax).true_value;
  std::uint32_t value = 0;
  switch (op) {
    case TK_XOR:
      value = a ^ b;
      break;
    case TK_SHR:
      value = a >> (b & 31u);
      break;
    case TK_EQ:
      value = left.number == right.number ? truth : 0u;
      break;
    case TK_NE:
      value = left.number != right.number ? truth : 0u;
      break;
    case TK_LT:
      value = left.number < right.number ? truth : 0u;
      break;
    case TK_LE:
      value = left.number <= right.number ? truth : 0u;
      break;
    case TK_GT:
      value = left.number > right.number ? truth : 0u;
      break;
    case TK_GE:
      value = left.number >= right.number ? truth : 0u;
      break;
    case TK_LOGICAL_AND:
      value = left.number != 0 && right.number != 0 ? 1u : 0u;
      break;
    case TK_LOGICAL_OR:
      value = left.number != 0 || right.number != 0 ? 1u : 0u;
      break;
    default:
      break;
  }
  return combined(value, left, right);
}

void Parser::division_by_zero(std::size_t op_offset) {
  DiagnosticDetail detail;
  detail.offset = op_offset;
  detail.message = "division by zero";
  detail.hint = "the result is taken as 0";
  diag_.error("Division by zero", detail);
}

Parser::ExprValue Parser::apply_binary(int op, ExprValue left, ExprValue right,
                                       std::size_t op_offset) {
  // The operators of two characters and the Intel-style words have a function of their own.
  if (op > 255) [[unlikely]]
    return apply_word_operator(op, left, right, op_offset);
  // A divisor that is not yet known has a meaningless value; its result is never used.
  if ((op == '/' || op == '%') && right.number == 0 && right.defined) [[unlikely]]
    division_by_zero(op_offset);
  const std::uint32_t value = binary_value(op, static_cast<std::uint32_t>(left.number),
                                           static_cast<std::uint32_t>(right.number));
  ExprValue result = known(value);
  result.defined = left.defined && right.defined;
  return result;
}

}  // namespace tarvik
