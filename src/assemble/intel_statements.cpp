// The Intel-style syntax of -fsyntax=intel: statements whose directive words stand without a
// period, definitions written NAME EQU value, segments, and the control and preprocessor
// lines. Its instructions, expressions and data lists are the default syntax's productions;
// only the shapes of its statements are its own.
#include <string>

#include "assemble/code_emitter.h"
#include "assemble/parser.h"
#include "assemble/stack_check.h"
#include "assemble/value_checks.h"
#include "base/diagnostics.h"
#include "base/source_chars.h"
#include "listing/listing_writer.h"
#include "scan/device_registers.h"
#include "scan/lexer.h"
#include "scan/source_files.h"
#include "scan/symbol_table.h"

namespace tarvik {

namespace {

constexpr int end_of_input = 0;

// The Intel-style syntax's generic CALL is a mnemonic of its own.
bool is_mnemonic_word(int kind) {
  return is_mnemonic(kind) || kind == TK_CALL;
}

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// The controls that only shape the listing or the object's debug records: accepted, and
// (but for LIST and NOLIST) without effect.
constexpr std::string_view quiet_controls[] = {
    "CASE",       "COND",         "DATE",      "DB",      "DEBUG",        "EJECT",   "EP",
    "ERRORPRINT", "GE",           "GEN",       "GENONLY", "GO",           "LI",      "LIST",
    "MACRO",      "MR",           "NOBUILTIN", "NOCASE",  "NOCOND",       "NODB",    "NODEBUG",
    "NOEP",       "NOERRORPRINT", "NOGE",      "NOGEN",   "NOLI",         "NOLINES", "NOLIST",
    "NOMACRO",    "NOMR",         "NOOBJECT",  "NOOJ",    "NOPAGING",     "NOPI",    "NOPR",
    "NOPRINT",    "NOSB",         "NOSYMBOLS", "NOTABS",  "NOXR",         "NOXREF",  "OBJECT",
    "OJ",         "PAGELENGTH",   "PAGEWIDTH", "PAGING",  "PHILIPS",      "PI",      "PL",
    "PR",         "PRINT",        "PW",        "RB",      "REGISTERBANK", "RESTORE", "SAVE",
    "SB",         "SYMBOLS",      "TITLE",     "TT",      "WARNING",      "XR",      "XREF",
};

bool is_quiet_control(std::string_view word) {
  for (const std::string_view control : quiet_controls) {
    if (control == word) return true;
  }
  return false;
}

// An include name as a program written elsewhere gives it: quotes or angle brackets around
// it, backslashes between directories, a leading ".\".
std::string include_path(std::string_view name) {
  while (!name.empty() && is_blank(name.front())) name.remove_prefix(1);
  while (!name.empty() && is_blank(name.back())) name.remove_suffix(1);
  if (name.size() >= 2 &&
      ((name.front() == '"' && name.back() == '"') || (name.front() == '<' && name.back() == '>') ||
       (name.front() == '\'' && name.back() == '\''))) {
    name = name.substr(1, name.size() - 2);
  }
  std::string path(name);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  while (path.starts_with("./")) path.erase(0, 2);
  return path;
}

}  // namespace

void Parser::start_intel_pass() {
  space_ = Space::code;
  space_counters_.fill(0);
  start_segments();
  end_seen_ = false;
  listing_suspended_ = false;
  define_bank_registers(0);
}

void Parser::list_special_statement(std::string_view text, bool show_address) {
  if (listing_suspended_) return;
  const bool in_code = space_ == Space::code;
  const std::int32_t address = current_counter();
  if (!frames_.empty() && frames_.back().unlisted) return;
  if (!frames_.empty() && frames_.back().expansion) {
    // An expansion's lines are marked, so that a reader tells them from the source.
    listing_->list_line("+" + std::string(text), show_address, address,
                        in_code ? emitter_.line_bytes() : std::span<const std::uint8_t>());
    return;
  }
  listing_->list_line(text, show_address, address,
                      in_code ? emitter_.line_bytes() : std::span<const std::uint8_t>());
}

///  program ::= line_list       (Intel-style: it may be empty, and END ends it)
int Parser::parse_intel_source() {
  depth_ = 1;
  const StackCheck check(depth_);
  lookahead_ = no_lookahead;
  checking_ = warnings_ != nullptr && warnings_->active();
  conditionals_.rewind();
  start_intel_pass();
  bool first = true;
  for (;;) {
    if (!conditionals_.assembling()) skip_lines();
    if (end_seen_) break;
    if (take_control_line()) {
      // Controls, preprocessor lines and C declarations change what the lines after them
      // read (the listing, the names, the files): the record does not follow them.
      if (recording_) stop_recording();
      continue;
    }
    if (peek() == end_of_input) {
      if (!lexer_.in_included_source()) break;
      leave_included_file();
      continue;
    }
    if (recover_) {
      parse_line_recovering(true);
    } else {
      parse_intel_line();
    }
    reduce(first ? 1 : 2);
    first = false;
  }
  // An empty program is an empty line list.
  if (first) ++depth_;
  if (state_.current_pass == Pass::define) {
    place_segments();
    check_near_jumps();
  }
  if (!end_seen_) conditionals_.check_closed(0, state_, diag_);
  reduce(1);
  return 0;
}

///  line ::= label_name ':' statement
///         |  statement
///         |  TK_IDENT (EQU | SET | BIT | DATA | IDATA | XDATA | CODE) value
///         |  TK_IDENT MACRO names        |  TK_IDENT arguments (a macro call)
void Parser::parse_intel_line() {
  const StackCheck check(depth_);
  if (recording_) start_recorded_line();
  SymbolEntry* label = nullptr;
  bool empty = false;
  std::int32_t count = 0;
  bool definition = false;
  bool addressless = false;
  if (peek() == TK_IDENT) {
    SymbolEntry& name = *peek_value().symbol;
    shift();
    if (!macros_.empty() && macro_named(name) != nullptr) {
      if (recording_) stop_recording();
      prepare_macro_call(name);
      definition = true;
    } else if (peek() == ':') {
      reduce(1);  // label_name
      if (state_.current_pass == Pass::define && name.defined()) {
        diag_.fatal("Attempt to redefine symbol: " + std::string(name.name),
                    explain_redefinition(name.name));
      }
      shift();
      label = &name;
      // A label may stand before a macro call.
      if (peek() == TK_IDENT && !macros_.empty() && macro_named(*peek_value().symbol) != nullptr) {
        SymbolEntry& called = *peek_value().symbol;
        shift();
        if (recording_) stop_recording();
        prepare_macro_call(called);
        definition = true;
      }
    } else if (peek() == TK_MACRO) {
      if (recording_) stop_recording();
      shift();
      pending_params_ = parse_name_list();
      reduce(3);
      // The body is read as lines once the definition's own line is done.
      pending_body_ = PendingBody::macro;
      line_work_ = true;
      pending_macro_ = &name;
      definition = true;
      addressless = true;
    } else {
      parse_intel_definition(name);
      definition = true;
      // A definition's line shows no address, as none of its bytes has one.
      addressless = true;
    }
  }
  label_on_line_ = label != nullptr;
  if (!definition) count = parse_intel_statement(empty);

  if (peek() != '\n') syntax_error();
  const std::string_view text = peek_value().text;
  shift();
  reduce(empty ? 1 : 2);
  const bool show_address = !empty && !end_seen_ && !addressless;
  if (recording_) record_listing(text, show_address);
  list_statement(text, show_address);

  std::int32_t& counter = current_counter();
  if (label != nullptr && state_.current_pass == Pass::define) {
    define_symbol(*label, counter, SymbolKind::label);
  }
  note_absolute_use(counter, count);
  // Every recorded line stands in the code space: a segment's selection ends the record.
  if (recording_) record_line(count);
  if (space_ == Space::code) {
    emitter_.advance_location(count);
  } else {
    counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) +
                                        static_cast<std::uint32_t>(count));
  }
  emitter_.clear_line_bytes();
  reduce(label != nullptr ? 3 : 1);
  finish_line_actions();
  if (recording_) line_cursor_ = lexer_.mark();
}

///  statement ::= ORG expr | DB byte_list | DW word_list | DS expr | DBIT expr | END
///              |  USING expr | CSEG [AT expr] | DSEG [AT expr] | ISEG [AT expr]
///              |  XSEG [AT expr] | BSEG [AT expr] | RSEG TK_IDENT | NAME TK_IDENT
///              |  PUBLIC names | EXTRN ... | REPT expr | IRP ... | EXITM | instruction
///              |  (empty)
std::int32_t Parser::parse_intel_statement(bool& empty) {
  const int first = peek();
  empty = false;
  if (is_mnemonic_word(first)) {
    if (space_ != Space::code) {
      diag_.fatal(
          "Instruction outside a code segment",
          {.message = "instructions belong in the code segment", .hint = "write CSEG before them"});
    }
    return parse_instruction();
  }
  switch (first) {
    case '\n':
      empty = true;
      return 0;
    case TK_ORG: {
      shift();
      const std::int32_t origin = parse_address_expr();
      reduce(2);
      if (space_ == Space::code) {
        line_flags_ |= StatementRecord::origin;
        emitter_.location_counter = origin;
        emitter_.clear_line_bytes();
        emitter_.set_object_address(origin);
      } else {
        current_counter() = origin;
      }
      return 0;
    }
    case TK_BYTE:
    case TK_WORD: {
      if (space_ != Space::code) {
        diag_.fatal("DB and DW belong in a code segment",
                    {.message = "a data segment reserves space with DS and holds no values",
                     .hint = "write CSEG before them"});
      }
      const bool bytes = first == TK_BYTE;
      shift();
      const std::int32_t count = bytes ? parse_byte_list() : parse_word_list();
      if (peek() != '\n') syntax_error();
      reduce(2);
      return count;
    }
    case TK_DS:
    case TK_DBIT: {
      // DBIT counts bits: elsewhere its count would be taken for bytes.
      if (first == TK_DBIT && space_ != Space::bit) {
        diag_.fatal(
            "DBIT reserves bits: it belongs in BSEG or a BIT segment",
            {.message = "this segment counts bytes", .hint = "write DS, or BSEG before it"});
      }
      shift();
      const std::int32_t count = parse_address_expr();
      if (count < 0) diag_.fatal("Skip count is negative");
      reduce(2);
      if (space_ == Space::code) {
        line_flags_ |= StatementRecord::skip;
        emitter_.set_object_address(
            static_cast<std::int32_t>(static_cast<std::uint32_t>(emitter_.location_counter) +
                                      static_cast<std::uint32_t>(count)));
      }
      return count;
    }
    case TK_END:
      shift();
      // END may name the program's start (END START), which an Intel HEX file of this
      // assembler does not record.
      if (peek() != '\n') {
        lexer_.take_rest_of_line();
        lookahead_ = '\n';
      }
      reduce(1);
      // Nothing after END is assembled.
      end_seen_ = true;
      return 0;
    case TK_USING: {
      // The bank's register names change their values in both passes, where USING stands.
      if (recording_) stop_recording();
      shift();
      const std::int32_t bank = parse_address_expr();
      reduce(2);
      if (bank < 0 || bank > 3) diag_.fatal("USING takes a register bank from 0 to 3");
      define_bank_registers(bank);
      note_bank_use(bank);
      return 0;
    }
    case TK_CSEG:
    case TK_DSEG:
    case TK_ISEG:
    case TK_XSEG:
    case TK_BSEG:
    case TK_RSEG:
      if (recording_) {
        // CSEG in the absolute code space, where every recorded line stands, sets the counter
        // as ORG does (and keeps it for a later return, which only another selection reads);
        // any other selection leaves the code space or enters a segment, whose counters the
        // record does not follow.
        if (first == TK_CSEG && space_ == Space::code && segment_ == no_segment) {
          line_flags_ |= StatementRecord::origin;
        } else {
          stop_recording();
        }
      }
      parse_segment_selection(first);
      return 0;
    case TK_NAME:
      // The module's name: a single module needs none.
      shift();
      if (peek() != TK_IDENT) syntax_error();
      shift();
      reduce(2);
      return 0;
    case TK_PUBLIC:
      // In a program of one module every name is its own already.
      shift();
      parse_name_list();
      reduce(2);
      return 0;
    case TK_EXTRN:
      diag_.fatal("EXTRN names a symbol of another module: this assembler reads one module",
                  {.message = "linking several modules is not supported",
                   .hint = "assemble the modules as one source, with $INCLUDE"});
    case TK_REPT:
    case TK_IRP:
    case TK_IRPC:
      if (recording_) stop_recording();
      parse_repeat(first);
      return 0;
    case TK_EXITM:
      if (recording_) stop_recording();
      shift();
      reduce(1);
      exit_macro();
      return 0;
    case TK_ENDM:
      diag_.fatal("ENDM without MACRO, REPT or IRP");
    case TK_LOCAL:
      // A body's LOCAL lines are read when the macro is defined: only those at its start.
      for (const SourceFrame& frame : frames_) {
        if (frame.expansion && !frame.in_place) {
          diag_.fatal("LOCAL stands only at the start of a macro body, right after MACRO");
        }
      }
      diag_.fatal("LOCAL outside a macro body");
    case TK_IF:
    case TK_ELSE:
    case TK_ENDIF:
      // The lines that a condition leaves out are in no record.
      if (recording_) stop_recording();
      parse_conditional(first == TK_IF     ? ConditionalWord::if_word
                        : first == TK_ELSE ? ConditionalWord::else_word
                                           : ConditionalWord::endif_word,
                        0);
      return 0;
    default:
      if (is_condition_word(first)) {
        if (recording_) stop_recording();
        parse_intel_conditional(first);
        return 0;
      }
      syntax_error();
  }
}

namespace {

// What an IF-like word tests, and whether it opens a block or goes on with one (ELSEIF...).
enum class ConditionTest : std::uint8_t {
  value,      ///< expr is not 0
  zero,       ///< expr is 0
  defined,    ///< a line above defines the name
  undefined,  ///< none does
  blank,      ///< the text is blank
  not_blank,
  same,  ///< the two texts are the same
  different,
};
struct ConditionWord {
  int token;
  bool continues;
  ConditionTest test;
};
constexpr ConditionWord condition_words[] = {
    {TK_IFN, false, ConditionTest::zero},
    {TK_IFDEF, false, ConditionTest::defined},
    {TK_IFNDEF, false, ConditionTest::undefined},
    {TK_IFB, false, ConditionTest::blank},
    {TK_IFNB, false, ConditionTest::not_blank},
    {TK_IFIDN, false, ConditionTest::same},
    {TK_IFDIF, false, ConditionTest::different},
    {TK_ELSEIF, true, ConditionTest::value},
    {TK_ELSEIFN, true, ConditionTest::zero},
    {TK_ELSEIFDEF, true, ConditionTest::defined},
    {TK_ELSEIFNDEF, true, ConditionTest::undefined},
    {TK_ELSEIFB, true, ConditionTest::blank},
    {TK_ELSEIFNB, true, ConditionTest::not_blank},
    {TK_ELSEIFIDN, true, ConditionTest::same},
    {TK_ELSEIFDIF, true, ConditionTest::different},
};

}  // namespace

bool Parser::is_condition_word(int kind) {
  for (const ConditionWord& row : condition_words) {
    if (row.token == kind) return true;
  }
  return false;
}

///  statement ::= (IFN | ELSEIF | ELSEIFN) expr | (IFDEF | IFNDEF | ELSEIFDEF | ELSEIFNDEF) name
///              |  (IFB | IFNB | ELSEIFB | ELSEIFNB) text
///              |  (IFIDN | IFDIF | ELSEIFIDN | ELSEIFDIF) '<' text '>' ',' '<' text '>'
void Parser::parse_intel_conditional(int word) {
  if (label_on_line_) diag_.fatal("A label cannot stand before .if, .else or .endif");
  ConditionWord row{};
  for (const ConditionWord& candidate : condition_words) {
    if (candidate.token == word) row = candidate;
  }
  shift();
  if (row.continues && conditionals_.innermost_taken()) {
    // A side of the block was assembled: what this one asks does not count.
    lexer_.take_rest_of_line();
    lookahead_ = '\n';
    reduce(1);
    conditionals_.on_elseif(0, state_, source_depth(), diag_);
    return;
  }
  bool holds = false;
  switch (row.test) {
    case ConditionTest::value:
    case ConditionTest::zero: {
      first_undefined_ = nullptr;
      const ExprValue expr = parse_expr();
      if (peek() != '\n') syntax_error();
      reduce(2);
      // The first pass decides which lines are assembled, so the value must be known then.
      if (!expr.defined) undefined_in_pass_one();
      holds = (expr.number != 0) == (row.test == ConditionTest::value);
      break;
    }
    case ConditionTest::defined:
    case ConditionTest::undefined: {
      if (peek() != TK_IDENT) syntax_error();
      // Defined by a line above it (a #define name counts too), as the first pass reads it.
      const SymbolEntry& name = *peek_value().symbol;
      const bool defined = name.defined() || lexer_.is_register_alias(name) ||
                           macros_.is_defined_text(name.name) || macro_named(name) != nullptr;
      holds = defined == (row.test == ConditionTest::defined);
      shift();
      if (peek() != '\n') syntax_error();
      reduce(2);
      break;
    }
    case ConditionTest::blank:
    case ConditionTest::not_blank: {
      // Blank: nothing but blanks, inside angle brackets or not, before a comment.
      std::string_view text = lexer_.take_rest_of_line();
      text = text.substr(0, text.find(';'));
      bool blank = true;
      for (const char c : text) blank = blank && (is_blank(c) || c == '<' || c == '>');
      lookahead_ = '\n';
      reduce(1);
      holds = blank == (row.test == ConditionTest::blank);
      break;
    }
    case ConditionTest::same:
    case ConditionTest::different: {
      // The two texts as written, each in its angle brackets (which split_arguments drops).
      const std::vector<std::string> texts = split_arguments(lexer_.take_rest_of_line());
      lookahead_ = '\n';
      if (texts.size() != 2) syntax_error();
      reduce(1);
      holds = (texts[0] == texts[1]) == (row.test == ConditionTest::same);
      break;
    }
  }
  if (row.continues) {
    conditionals_.on_elseif(holds ? 1 : 0, state_, source_depth(), diag_);
  } else {
    conditionals_.open_if(holds ? 1 : 0, state_, source_depth(), lexer_.line_offset(), diag_);
  }
}

void Parser::parse_intel_definition(SymbolEntry& name) {
  const int word = peek();
  switch (word) {
    case TK_EQU:
    case TK_SET:
    case TK_BIT:
    case TK_DATA:
    case TK_IDATA:
    case TK_XDATA:
    case TK_CODE:
      break;
    case TK_SEGMENT:
      if (recording_) stop_recording();
      parse_segment_declaration(name);
      return;
    default:
      syntax_error();
  }
  // A name may be set again; one of the predefined registers may be declared again with
  // its own value; any other defined name only once.
  const bool redefinable = word == TK_SET ? name.kind == SymbolKind::flag || !name.defined()
                                          : name.kind == SymbolKind::predefined;
  if (state_.current_pass == Pass::define && name.defined() && !redefinable) {
    diag_.fatal("Attempt to redefine symbol: " + std::string(name.name),
                explain_redefinition(name.name));
  }
  shift();
  if ((word == TK_EQU || word == TK_SET) && (is_register(peek()) || peek() == TK_A)) {
    // NAME EQU R7: the name stands for the register from here on.
    const int reg = peek();
    if (word == TK_EQU && state_.current_pass == Pass::define && lexer_.is_register_alias(name)) {
      diag_.fatal("Attempt to redefine symbol: " + std::string(name.name),
                  explain_redefinition(name.name));
    }
    shift();
    if (peek() != '\n') syntax_error();
    reduce(3);
    // The lexer reads the name as the register from here on, in the first pass's tokens.
    if (recording_) stop_recording();
    lexer_.alias_register(name, reg);
    return;
  }
  first_undefined_ = nullptr;
  const ExprValue value = word == TK_EQU || word == TK_BIT ? parse_bit_or_value() : parse_expr();
  if (peek() != '\n') syntax_error();
  reduce(3);
  if (!value.defined) undefined_in_pass_one();
  // SET names keep the kind of .flag: they may be given a new value further down.
  const SymbolKind kind = word == TK_SET ? SymbolKind::flag : SymbolKind::equ;
  if (recording_) record_intel_definition(name, value.number, kind);
  define_symbol(name, value.number, kind);
}

///  value ::= expr | expr TK_BITSEL
Parser::ExprValue Parser::parse_bit_or_value() {
  const std::size_t at = operand_offset();
  ExprValue value = parse_expr();
  if (peek() == TK_BITSEL) {
    const int bit = peek_value().number & 7;
    shift();
    reduce(2);
    if (value.defined) value.number = compose_bit_address(value.number, bit, diag_, at);
  }
  return value;
}

void Parser::define_bank_registers(std::int32_t bank) {
  for (int r = 0; r < 8; ++r) {
    const std::string name = "AR" + std::to_string(r);
    SymbolEntry& entry = lexer_.intern_name(name);
    entry.value = bank * 8 + r;
    entry.kind = SymbolKind::predefined;
  }
}

void Parser::set_predefined_names(bool present) {
  for (const PredefinedSymbol& symbol : predefined_symbols) {
    SymbolEntry& entry = lexer_.intern_name(symbol.name);
    if (present) {
      entry.value = symbol.value;
      entry.kind = SymbolKind::predefined;
    } else if (entry.kind == SymbolKind::predefined) {
      entry.kind = SymbolKind::none;
    }
  }
}

bool Parser::take_control_line() {
  if (lookahead_ != no_lookahead || lexer_.at_end_of_source()) return false;
  const std::string_view line = lexer_.peek_line();
  std::size_t at = 0;
  while (at < line.size() && is_blank(line[at])) ++at;
  if (at >= line.size()) return false;
  const bool control = line[at] == '$' && at + 1 < line.size() && is_letter(line[at + 1]);
  if ((line[at] | 0x20) == 's') {
    // The declarations of a C header (sfr P1 = 0x90;), as vendor register files beside a
    // program hold them, read as the DATA and BIT definitions they are.
    std::string declaration = c_header_declaration(line.substr(at));
    if (!declaration.empty()) {
      list_statement(lexer_.skip_line(), false);
      enter_expansion(macros_.keep(std::move(declaration)), "sfr", state_.line_number, true, true);
      return true;
    }
  }
  if (!control && line[at] != '#') {
    // The line that the names made is read as it stands: a definition that names itself, or
    // one that names it back, would otherwise replace it without end.
    if (!macros_.has_defines() || (!frames_.empty() && frames_.back().defines_replaced)) {
      return false;
    }
    // A line that names a #define name is read as its text makes it, in its place.
    std::string substituted = macros_.substitute_defines(line, diag_);
    if (substituted == line) return false;
    lexer_.skip_line();
    substituted.push_back('\n');
    enter_expansion(macros_.keep(std::move(substituted)), "#define", state_.line_number, true);
    return true;
  }
  const std::string_view body = line.substr(at + 1);
  std::string statements;
  if (find_conditional_word(line, Syntax::intel) != ConditionalWord::none) {
    statements = conditional_statement(body, !control);
  } else if (control) {
    statements = run_controls(body);
  } else {
    run_preprocessor_line(body);
  }
  const std::string_view text = lexer_.skip_line();
  list_statement(text, false);
  if (!statements.empty()) {
    // The line is read as the statements it stands for, in its place.
    enter_expansion(macros_.keep(std::move(statements)), line[at] == '$' ? "$" : "#",
                    state_.line_number, true, true);
    return true;
  }
  if (pending_include_ != nullptr) {
    const SourceFile& file = *pending_include_;
    pending_include_ = nullptr;
    enter_included_file(file);
  }
  return true;
}

std::string Parser::c_header_declaration(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && is_name_char(line[at])) ++at;
  // Most lines that begin with an S are instructions (SJMP, SETB) or labels: turned away
  // before anything is made of them.
  if (at < 3 || at > 5) return {};
  const std::string word = upper(line.substr(0, at));
  if (word != "SFR" && word != "SFR16" && word != "SBIT") return {};
  while (at < line.size() && is_blank(line[at])) ++at;
  const std::size_t name_start = at;
  while (at < line.size() && (is_name_char(line[at]) || line[at] == '?')) ++at;
  const std::string_view name = line.substr(name_start, at - name_start);
  while (at < line.size() && is_blank(line[at])) ++at;
  if (name.empty() || at >= line.size() || line[at] != '=') return {};
  // The value runs to the ';' that ends the declaration; reg^bit names a bit of a register.
  std::string value(line.substr(at + 1, line.find(';', at) - at - 1));
  for (char& c : value) {
    if (c == '^') c = '.';
  }
  return std::string(name) + (word == "SBIT" ? " BIT " : " DATA ") + value + "\n";
}

std::string Parser::conditional_statement(std::string_view body, bool preprocessor) {
  std::size_t at = 0;
  while (at < body.size() && is_name_char(body[at])) ++at;
  const std::string word = upper(body.substr(0, at));
  std::string_view rest = body.substr(at);
  if (!preprocessor) return word + std::string(rest) + "\n";
  // The preprocessor's comments are //, and a ; that the statement would read as its own.
  rest = rest.substr(0, rest.find("//"));
  if (word == "IFDEF" || word == "IFNDEF") {
    std::size_t from = 0;
    while (from < rest.size() && is_blank(rest[from])) ++from;
    std::size_t to = from;
    while (to < rest.size() && (is_name_char(rest[to]) || rest[to] == '?')) ++to;
    if (to == from) diag_.fatal("#" + word + " needs a name", {});
    const bool defined = macros_.is_defined_text(rest.substr(from, to - from));
    return defined == (word == "IFDEF") ? "IF 1\n" : "IF 0\n";
  }
  if (word == "IF" || word == "ELIF") {
    return (word == "IF" ? "IF " : "ELSEIF ") + macros_.preprocessor_condition(rest, diag_) + "\n";
  }
  return word + "\n";
}

std::string Parser::run_controls(std::string_view text) {
  std::string statements;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && is_blank(text[at])) ++at;
    if (at >= text.size() || text[at] == ';') return statements;
    const std::size_t start = at;
    while (at < text.size() && (is_name_char(text[at]) || text[at] == '$')) ++at;
    const std::string word = upper(text.substr(start, at - start));
    if (word.empty()) return statements;
    std::size_t arg_from = at;
    while (arg_from < text.size() && is_blank(text[arg_from])) ++arg_from;
    std::string_view argument;
    bool has_argument = false;
    if (arg_from < text.size() && text[arg_from] == '(') {
      const std::size_t close = text.find(')', arg_from);
      const std::size_t end = close == std::string_view::npos ? text.size() : close;
      argument = text.substr(arg_from + 1, end - arg_from - 1);
      has_argument = true;
      at = close == std::string_view::npos ? text.size() : close + 1;
    }
    if (word == "INCLUDE" || word == "INC") {
      if (!has_argument) diag_.fatal("$INCLUDE needs a file name in parentheses");
      include_named(argument);
    } else if (word.starts_with("NOMOD")) {
      set_predefined_names(false);
    } else if (word.starts_with("MOD")) {
      set_predefined_names(true);
    } else if (word == "SET" || word == "RESET") {
      // The names that $IF reads: $SET(NAME) makes NAME true, $SET(NAME = value) gives it the
      // value, $RESET(NAME) makes it false; several may stand in one list.
      for (const std::string& item : split_arguments(argument)) {
        const std::size_t equals = item.find('=');
        const std::string name(trim_blanks(item.substr(0, equals)));
        if (name.empty()) diag_.fatal("$" + word + " needs names in parentheses");
        const std::string value = word == "RESET"               ? "0"
                                  : equals == std::string::npos ? "0FFFFH"
                                                                : item.substr(equals + 1);
        statements.append(name).append(" SET ").append(value).append("\n");
      }
    } else if (word == "NOLIST" || word == "NOLI") {
      listing_suspended_ = true;
    } else if (word == "LIST" || word == "LI") {
      listing_suspended_ = false;
    } else if (!is_quiet_control(word)) {
      // Pass one warns (once); pass two reads the same line again.
      if (state_.current_pass == Pass::define && !repeated_first_pass_) {
        diag_.warning("Unknown control $" + word + " ignored");
      }
    }
  }
  return statements;
}

void Parser::run_preprocessor_line(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && is_blank(text[at])) ++at;
  const std::size_t start = at;
  while (at < text.size() && is_name_char(text[at])) ++at;
  const std::string word = upper(text.substr(start, at - start));
  std::string_view rest = text.substr(at);
  if (word == "INCLUDE") {
    // The name runs to the end of the line, or to a comment after its quotes.
    const std::size_t comment = rest.find("//");
    if (comment != std::string_view::npos) rest = rest.substr(0, comment);
    include_named(rest);
    return;
  }
  if (word == "DEFINE") {
    macros_.define_text(rest, diag_);
    return;
  }
  if (word == "UNDEF") {
    macros_.undefine_text(rest);
    return;
  }
  if (state_.current_pass == Pass::define && !repeated_first_pass_) {
    diag_.warning("Unknown preprocessor line #" + std::string(text.substr(start, at - start)) +
                  " ignored");
  }
}

void Parser::include_named(std::string_view name) {
  const std::string path = include_path(name);
  if (path.empty()) diag_.fatal("An include line needs a file name");
  if (const SourceFile* file = files_.try_enter(path, state_.current_pass, diag_)) {
    pending_include_ = file;
    line_work_ = true;
    return;
  }
  // A vendor register file that is not beside the program: the built-in definitions of its
  // derivative, which may be declared again with their own values.
  if (const auto device = device_definitions(path)) {
    for (const DeviceRegister& reg : device->registers) {
      SymbolEntry& entry = lexer_.intern_name(reg.name);
      if (entry.defined() && entry.kind != SymbolKind::predefined) continue;
      entry.value = reg.address;
      entry.kind = SymbolKind::predefined;
    }
    return;
  }
  files_.enter(path, state_.current_pass, diag_);
}

}  // namespace tarvik
