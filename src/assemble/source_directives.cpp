// The directives that shape what is read: .include, and the conditional blocks of .if, .else
// and .endif.
#include <string>

#include "assemble/code_emitter.h"
#include "assemble/conditionals.h"
#include "assemble/parser.h"
#include "base/diagnostics.h"
#include "listing/listing_writer.h"
#include "scan/keyword_table.h"
#include "scan/lexer.h"
#include "scan/source_files.h"
#include "scan/symbol_table.h"

namespace tarvik {

///  directive ::= '.' 'include' TK_STRING
///              |  '.' 'if' expr
///              |  '.' 'else'
///              |  '.' 'endif'
/// The words are names (TK_IDENT) in any case; parse_directive has shifted the period.
std::int32_t Parser::parse_source_directive() {
  const SymbolEntry* word = peek_value().symbol;
  // What the macro directives read is more than a row of the record holds; the .include
  // line and a conditional's are rows of their own, and so is each line of the file and each
  // line that a false condition passes over.
  const ConditionalWord conditional = conditional_word(word->name);
  const bool include = find_source_directive(word->name) == SourceDirective::include;
  if (conditional == ConditionalWord::none && !include) stop_recording();
  if (include) {
    shift();
    if (peek() != TK_STRING) syntax_error();
    // The text lives in the lexer only until the next token is read.
    const std::string name(peek_value().text);
    // The text stops at a NUL byte: the name would be another file's.
    if (lexer_.string_was_cut()) diag_.fatal("Include file name holds a NUL byte: " + name);
    shift();
    if (peek() != '\n') syntax_error();
    reduce(3);
    // Read now, so that a file that cannot be read is reported on this line; the lexer
    // moves to it once the line is done.
    pending_include_ = &files_.enter(name, state_.current_pass, diag_);
    line_work_ = true;
    return 0;
  }

  if (parse_macro_directive(*word)) return 0;
  if (conditional == ConditionalWord::none) syntax_error();
  parse_conditional(conditional, 1);
  return 0;
}

///  conditional ::= 'if' expr | 'else' | 'endif'      (after `lead` tokens: its period)
void Parser::parse_conditional(ConditionalWord conditional, int lead) {
  // A label before the directive would be lost among the lines that are passed over, which
  // are not read.
  if (label_on_line_) diag_.fatal("A label cannot stand before .if, .else or .endif");
  shift();
  if (conditional == ConditionalWord::if_word) {
    if_pending_ = true;
    first_undefined_ = nullptr;
    const ExprValue value = parse_expr();
    if (peek() != '\n') syntax_error();
    reduce(lead + 2);
    // The first pass decides which lines are assembled, so the value must be known then.
    if (!value.defined) undefined_in_pass_one();
    // The newline has ended the line, so the lexer's line is this one.
    if_pending_ = false;
    conditionals_.open_if(value.number, state_, source_depth(), lexer_.line_offset(), diag_);
    return;
  }
  if (peek() != '\n') syntax_error();
  reduce(lead + 1);
  if (conditional == ConditionalWord::else_word) {
    conditionals_.on_else(source_depth(), diag_);
  } else {
    conditionals_.on_endif(source_depth(), diag_);
  }
  // A conditional line is never parsed again: the second pass would open or close its block
  // once more.
  if (recording_ && (line_spoilt_ || line_unknowns_ != 0)) stop_recording();
}

///  directive ::= '.' 'macro' TK_IDENT names | '.' 'rept' expr | '.' 'irp' TK_IDENT ',' items
///              |  '.' 'exitm' | '.' 'endm'
/// The words are names in any case, as .include's is; the period is shifted.
bool Parser::parse_macro_directive(const SymbolEntry& word) {
  switch (find_source_directive(word.name)) {
    case SourceDirective::macro:
      shift();
      if (peek() != TK_IDENT) syntax_error();
      pending_macro_ = peek_value().symbol;
      shift();
      pending_params_ = parse_name_list();
      reduce(4);
      pending_body_ = PendingBody::macro;
      line_work_ = true;
      return true;
    case SourceDirective::repeat:
      parse_repeat(TK_REPT);
      reduce(2);
      return true;
    case SourceDirective::repeat_items:
      parse_repeat(TK_IRP);
      reduce(2);
      return true;

    case SourceDirective::exit_macro:
      shift();
      if (peek() != '\n') syntax_error();
      reduce(2);
      exit_macro();
      return true;
    case SourceDirective::end_macro:
      diag_.fatal("ENDM without MACRO, REPT or IRP");
    case SourceDirective::local:
      // A body's LOCAL lines are taken when the macro is defined.
      diag_.fatal("LOCAL outside a macro body");
    default:
      return false;
  }
}

void Parser::skip_lines() {
  while (!conditionals_.assembling() && !lexer_.at_end_of_source()) {
    const ConditionalWord word = find_conditional_word(lexer_.peek_line(), state_.syntax);
    // Every level above the one whose lines are passed over was opened among them.
    const bool nested = conditionals_.depth() > conditionals_.skipping_level() + 1;
    if ((word == ConditionalWord::else_word || word == ConditionalWord::endif_word) && !nested) {
      // The directive that ends the passing-over is read and listed like any other.
      return;
    }
    // An ELSEIF may end it too, unless a side of its block was assembled: then its value
    // does not count, and it is passed over unread.
    if (word == ConditionalWord::elseif_word && !nested && !conditionals_.innermost_taken()) {
      return;
    }
    switch (word) {
      case ConditionalWord::if_word:
        conditionals_.open_skipped_if(state_, source_depth(), lexer_.line_offset(), diag_);
        break;
      case ConditionalWord::else_word:
        conditionals_.on_else(source_depth(), diag_);
        break;
      case ConditionalWord::endif_word:
        conditionals_.on_endif(source_depth(), diag_);
        break;
      case ConditionalWord::elseif_word:
        if (nested) break;
        conditionals_.on_elseif(0, state_, source_depth(), diag_);
        break;
      case ConditionalWord::none:
        break;
    }
    const std::string_view text = lexer_.skip_line();
    if (recording_) record_passed_over_line(text);
    list_statement(text, false);
  }
}

void Parser::enter_included_file(const SourceFile& file) {
  frames_.push_back(SourceFrame{false, file.name, {}, {}, state_.source_name, state_.source_file});
  lexer_.enter_source(file.text);
  state_.source_file = files_.current();
  state_.source_name = file.name;
}

void Parser::leave_included_file() {
  const SourceFrame frame = frames_.empty() ? SourceFrame{} : frames_.back();
  if (!frame.in_place) conditionals_.check_closed(source_depth(), state_, diag_);
  if (!frames_.empty()) frames_.pop_back();
  if (frame.in_place) --in_place_frames_;
  if (!frame.expansion) files_.leave();
  lexer_.leave_source();
  state_.source_file = frame.outer_file;
  state_.source_name = frame.outer_name;
  // The end of the included file was the lookahead; the including file's next token is not
  // read yet.
  forget_lookahead();
  // The including file's next line begins here.
  if (recording_) line_cursor_ = lexer_.mark();
}

}  // namespace tarvik
