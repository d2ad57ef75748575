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
  if (find_source_directive(word->name) == SourceDirective::include) {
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
    return 0;
  }

  const ConditionalWord conditional = conditional_word(word->name);
  if (conditional == ConditionalWord::none) syntax_error();
  // A label before the directive would be lost among the lines that are passed over, which
  // are not read.
  if (label_on_line_) diag_.fatal("A label cannot stand before .if, .else or .endif");
  shift();
  if (conditional == ConditionalWord::if_word) {
    if_pending_ = true;
    first_undefined_ = nullptr;
    const ExprValue value = parse_expr();
    if (peek() != '\n') syntax_error();
    reduce(3);
    // The first pass decides which lines are assembled, so the value must be known then.
    if (!value.defined) undefined_in_pass_one();
    // The newline has ended the line, so the lexer's line is this one.
    if_pending_ = false;
    conditionals_.open_if(value.number, state_, files_.depth(), lexer_.line_offset(), diag_);
    return 0;
  }
  if (peek() != '\n') syntax_error();
  reduce(2);
  if (conditional == ConditionalWord::else_word) {
    conditionals_.on_else(files_.depth(), diag_);
  } else {
    conditionals_.on_endif(files_.depth(), diag_);
  }
  return 0;
}

void Parser::skip_lines() {
  while (!conditionals_.assembling() && !lexer_.at_end_of_source()) {
    const ConditionalWord word = find_conditional_word(lexer_.peek_line());
    // Every level above the one whose lines are passed over was opened among them.
    const bool nested = conditionals_.depth() > conditionals_.skipping_level() + 1;
    if ((word == ConditionalWord::else_word || word == ConditionalWord::endif_word) && !nested) {
      // The directive that ends the passing-over is read and listed like any other.
      return;
    }
    switch (word) {
      case ConditionalWord::if_word:
        conditionals_.open_skipped_if(state_, files_.depth(), lexer_.line_offset(), diag_);
        break;
      case ConditionalWord::else_word:
        conditionals_.on_else(files_.depth(), diag_);
        break;
      case ConditionalWord::endif_word:
        conditionals_.on_endif(files_.depth(), diag_);
        break;
      case ConditionalWord::none:
        break;
    }
    const std::string_view text = lexer_.skip_line();
    if (state_.current_pass == Pass::emit && state_.listing_enabled && listing_ != nullptr) {
      listing_->list_line(text, false, emitter_.location_counter, {});
    }
  }
}

void Parser::enter_included_file(const SourceFile& file) {
  lexer_.enter_source(file.text);
  state_.source_file = files_.current();
  state_.source_name = file.name;
}

void Parser::leave_included_file() {
  conditionals_.check_closed(files_.depth(), state_, diag_);
  files_.leave();
  lexer_.leave_source();
  state_.source_file = files_.current();
  state_.source_name =
      files_.depth() == 0 ? std::string_view() : files_.file(files_.current()).name;
  // The end of the included file was the lookahead; the including file's next token is not
  // read yet.
  forget_lookahead();
}

}  // namespace tarvik
