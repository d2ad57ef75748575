#include "assemble/conditionals.h"

#include "base/diagnostics.h"
#include "base/source_chars.h"
#include "scan/keyword_table.h"
#include "scan/symbol_table.h"

namespace tarvik {

ConditionalWord conditional_word(std::string_view word) {
  switch (find_source_directive(word)) {
    case SourceDirective::if_block:
      return ConditionalWord::if_word;
    case SourceDirective::else_block:
      return ConditionalWord::else_word;
    case SourceDirective::endif_block:
      return ConditionalWord::endif_word;
    default:
      return ConditionalWord::none;
  }
}

namespace {

struct IntelConditional {
  std::string_view name;
  ConditionalWord word;
  bool preprocessor_only;  ///< Only after '#': elif is a name elsewhere.
};
constexpr IntelConditional intel_conditionals[] = {
    {"if", ConditionalWord::if_word, false},
    {"ifn", ConditionalWord::if_word, false},
    {"ifdef", ConditionalWord::if_word, false},
    {"ifndef", ConditionalWord::if_word, false},
    {"ifb", ConditionalWord::if_word, false},
    {"ifnb", ConditionalWord::if_word, false},
    {"ifidn", ConditionalWord::if_word, false},
    {"ifdif", ConditionalWord::if_word, false},
    {"else", ConditionalWord::else_word, false},
    {"elseif", ConditionalWord::elseif_word, false},
    {"elseifn", ConditionalWord::elseif_word, false},
    {"elseifdef", ConditionalWord::elseif_word, false},
    {"elseifndef", ConditionalWord::elseif_word, false},
    {"elseifb", ConditionalWord::elseif_word, false},
    {"elseifnb", ConditionalWord::elseif_word, false},
    {"elseifidn", ConditionalWord::elseif_word, false},
    {"elseifdif", ConditionalWord::elseif_word, false},
    {"endif", ConditionalWord::endif_word, false},
    {"elif", ConditionalWord::elseif_word, true},
};

// The Intel-style words, bare (IF, IFDEF, ELSEIF), as controls ($IF, $ELSEIF) or as the
// preprocessor's (#ifdef, #elif).
ConditionalWord intel_conditional_word(std::string_view line, std::size_t at) {
  const bool preprocessor = at < line.size() && line[at] == '#';
  if (at < line.size() && (line[at] == '$' || line[at] == '#')) ++at;
  const std::size_t start = at;
  while (at < line.size() && is_name_char(line[at])) ++at;
  const std::string_view word = line.substr(start, at - start);
  for (const IntelConditional& row : intel_conditionals) {
    if (row.preprocessor_only && !preprocessor) continue;
    if (word.size() == row.name.size() && compare_nocase(word, row.name) == 0) return row.word;
  }
  return ConditionalWord::none;
}

}  // namespace

ConditionalWord find_conditional_word(std::string_view line, Syntax syntax) {
  std::size_t at = 0;
  while (at < line.size() && is_blank(line[at])) ++at;
  if (syntax == Syntax::intel) return intel_conditional_word(line, at);
  const bool period = at < line.size() && line[at] == '.';
  if (period != (syntax == Syntax::standard)) return ConditionalWord::none;
  if (period) ++at;
  // As in the directives that are read, blanks may stand between the period and the word.
  while (at < line.size() && is_blank(line[at])) ++at;
  const std::size_t start = at;
  while (at < line.size() && is_name_char(line[at])) ++at;
  return conditional_word(line.substr(start, at - start));
}

void Conditionals::push(Level level, Diagnostics& diag) {
  if (levels_.size() >= max_depth) diag.fatal(".if nested deeper than 32 levels");
  levels_.push_back(level);
  update_skipping();
}

void Conditionals::open_if(std::int32_t value, const RunState& state, std::size_t file_depth,
                           std::size_t line_start, Diagnostics& diag) {
  bool condition = value != 0;
  if (state.current_pass == Pass::define) {
    decisions_.push_back(condition);
  } else if (replayed_ < decisions_.size()) {
    // A .flag further down may have changed a name's value since the first pass read this
    // line; the second pass must still assemble the lines that the first pass assembled.
    condition = decisions_[replayed_++];
  }
  push(Level{state.line_number, line_start, file_depth, condition, condition}, diag);
}

void Conditionals::open_skipped_if(const RunState& state, std::size_t file_depth,
                                   std::size_t line_start, Diagnostics& diag) {
  // Inside lines that are passed over, neither side of the nested block is assembled.
  push(Level{state.line_number, line_start, file_depth, false, true}, diag);
}

Conditionals::Level& Conditionals::innermost(std::size_t file_depth, std::string_view unmatched,
                                             Diagnostics& diag) {
  // A block belongs to the file that opened it: an included file cannot close it.
  if (levels_.empty() || levels_.back().file_depth != file_depth) diag.fatal(unmatched);
  return levels_.back();
}

void Conditionals::on_else(std::size_t file_depth, Diagnostics& diag) {
  Level& level = innermost(file_depth, ".else without .if", diag);
  if (level.else_seen) diag.fatal("Second .else for the same .if");
  level.else_seen = true;
  level.assembling = !level.taken;
  level.taken = true;
  update_skipping();
}

void Conditionals::on_elseif(std::int32_t value, const RunState& state, std::size_t file_depth,
                             Diagnostics& diag) {
  Level& level = innermost(file_depth, "ELSEIF without IF", diag);
  if (level.else_seen) diag.fatal("ELSEIF after the ELSE of its IF");
  bool condition = !level.taken && value != 0;
  if (!level.taken) {
    // Decided once, as an IF is: the second pass takes the first pass's decision.
    if (state.current_pass == Pass::define) {
      decisions_.push_back(condition);
    } else if (replayed_ < decisions_.size()) {
      condition = decisions_[replayed_++];
    }
  }
  level.assembling = condition;
  level.taken = level.taken || condition;
  update_skipping();
}

void Conditionals::on_endif(std::size_t file_depth, Diagnostics& diag) {
  innermost(file_depth, ".endif without .if", diag);
  levels_.pop_back();
  update_skipping();
}

void Conditionals::drop_from(std::size_t file_depth) {
  while (!levels_.empty() && levels_.back().file_depth >= file_depth) levels_.pop_back();
  update_skipping();
}

void Conditionals::check_closed(std::size_t file_depth, RunState& state, Diagnostics& diag) const {
  if (levels_.empty() || levels_.back().file_depth != file_depth) return;
  // The report names the block's .if, the line that has no .endif.
  state.line_number = levels_.back().if_line;
  DiagnosticDetail detail;
  detail.line_start = levels_.back().if_offset;
  diag.fatal(".if without .endif", detail);
}

void Conditionals::rewind() {
  levels_.clear();
  skipping_from_ = none;
  replayed_ = 0;
}

void Conditionals::update_skipping() {
  skipping_from_ = none;
  for (std::size_t i = 0; i < levels_.size(); ++i) {
    if (!levels_[i].assembling) {
      skipping_from_ = i;
      return;
    }
  }
}

}  // namespace tarvik
