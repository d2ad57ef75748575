#include "assemble/assembly.h"

#include <algorithm>
#include <string_view>

#include "assemble/code_emitter.h"
#include "assemble/parser.h"
#include "assemble/symbol_file.h"
#include "base/diagnostics.h"
#include "base/source_chars.h"
#include "listing/listing_writer.h"
#include "output/object_writer.h"
#include "scan/keyword_table.h"
#include "scan/lexer.h"
#include "scan/source_files.h"
#include "scan/symbol_table.h"

namespace tarvik {

namespace {

// Whether a source may hold a directive that ends the record of statements (a macro's): a
// period with one of their words after it. A source that holds none keeps no record of its
// tokens in the first pass, as its second pass writes from the statement record; where
// something else ends that record (a .flag on a name that is no flag, a line too long for
// it, a macro's directive in an included file), the second pass scans the text again.
bool may_end_statement_record(std::string_view source) {
  for (std::size_t at = source.find('.'); at != std::string_view::npos; at = source.find('.', at)) {
    ++at;
    while (at < source.size() && (source[at] == ' ' || source[at] == '\t')) ++at;
    std::size_t end = at;
    while (end < source.size() && is_name_char(source[end])) ++end;
    const std::string_view word = source.substr(at, end - at);
    // Their words have three to five letters (irp to macro): most words after a period, .db
    // and .dw among them, are turned away before the lookup.
    if (word.size() < 3 || word.size() > 5) continue;
    switch (find_source_directive(word)) {
      case SourceDirective::macro:
      case SourceDirective::end_macro:
      case SourceDirective::local:
      case SourceDirective::repeat:
      case SourceDirective::repeat_items:
      case SourceDirective::exit_macro:
        return true;
      default:
        break;
    }
  }
  return false;
}

}  // namespace

Assembly::Assembly(std::string_view source, ObjectWriter& writer, TextSink* listing,
                   TextSink& diagnostics)
    : source_(source), writer_(writer), listing_(listing), diagnostics_(diagnostics) {}

bool Assembly::run(const std::function<void(int pass)>& announce_pass) {
  // A program with relocatable segments learns their sizes, and so their places, in its first
  // pass, and one with generic jumps to targets further down learns whether two bytes reach
  // them; when either differs from what that pass assumed, it runs again with what it learnt.
  Layout layout;
  for (int attempt = 0;; ++attempt) {
    if (const std::optional<bool> completed = run_passes(announce_pass, layout, attempt)) {
      return *completed;
    }
  }
}

std::optional<bool> Assembly::run_passes(const std::function<void(int pass)>& announce_pass,
                                         Layout& layout, int attempt) {
  state_ = RunState{};
  state_.listing_enabled = listing_ != nullptr;
  state_.syntax = syntax_;
  // An Intel-style program starts at the reset vector; the default syntax at 2000h.
  const std::int32_t origin = syntax_ == Syntax::intel ? 0 : CodeEmitter::start_address;
  Diagnostics diag(state_, diagnostics_, records_);
  SymbolTable symbols;
  symbols.load_predefined_symbols();
  // Line 0 marks a definition that no line of the program made. Of two for one name the later
  // counts; a predefined name keeps its own value.
  for (std::size_t i = 0; i < definitions_.size(); ++i) {
    const std::string_view name = definitions_[i].name;
    const auto same = [name](const auto& other) { return compare_nocase(other.name, name) == 0; };
    if (std::any_of(definitions_.begin() + static_cast<std::ptrdiff_t>(i) + 1, definitions_.end(),
                    same) ||
        std::any_of(predefined_symbols.begin(), predefined_symbols.end(), same)) {
      continue;
    }
    symbols.define_new(name, definitions_[i].value, SymbolKind::equ).line = 0;
  }
  Lexer lexer(source_, state_, diag, symbols);
  diag.locate_with(&lexer);
  diag.set_form(form_, file_name_);
  CodeEmitter emitter(state_, diag, writer_);
  std::optional<ListingWriter> listing;
  if (listing_ != nullptr) listing.emplace(*listing_);
  SourceFiles files(file_name_, source_identity_, resolver_);
  emitter.name_files_with(files);
  Parser parser(state_, diag, lexer, emitter, listing ? &*listing : nullptr, files);
  parser.assume_segment_bases(layout.bases, attempt > 0);
  parser.assume_long_jumps(layout.long_jumps);
  emitter.location_counter = origin;
  Warnings warnings(state_, diag);
  warnings.set_mode(warnings_);
  parser.set_warnings(&warnings);
  diag.keep_going(keep_going_ ? error_limit : 0);
  parser.set_recovery(keep_going_);
  // The warnings look at what the second pass parses: with them, it parses every line.
  const bool record_statements = statement_record_ && warnings_ == WarningMode::off;
  parser.keep_statement_record(record_statements);
  // Without a record of the tokens the second pass scans the lines it parses again: a
  // diagnostic that shows its place in the line would find no token's end there, and an
  // Intel-style register alias (COUNT EQU R7) would not be made again before them.
  const bool without_token_record = record_statements && syntax_ == Syntax::standard &&
                                    !keep_going_ && form_ == DiagnosticForm::plain &&
                                    records_ == nullptr && !may_end_statement_record(source_);
  if (without_token_record) lexer.keep_token_record(false);

  bool completed = false;
  bool stopped = false;
  try {
    if (announce_pass && attempt == 0) announce_pass(1);
    parser.parse_source();
    if (state_.error_count == 0 && (parser.segments_moved() || parser.jumps_grew())) {
      // Each new place, and each jump made long, can move what follows, so that the first
      // pass learns more again; jumps only grow, so that it settles.
      constexpr int max_attempts = 16;
      if (attempt + 1 < max_attempts) {
        layout.bases = parser.placed_segment_bases();
        layout.long_jumps = parser.long_jumps();
        return std::nullopt;
      }
      diag.fatal("The relocatable segments and generic jumps find no settled places");
    }
    const bool first_pass_failed = state_.error_count != 0;
    if (!first_pass_failed || keep_going_) {
      lexer.rewind();
      files.rewind();
      if (first_pass_failed) {
        // Read once more for the errors that only the second pass finds (undefined names,
        // values out of range), with nothing listed or written; the first pass's record of
        // tokens and files lacks what it skipped.
        lexer.scan_afresh();
        files.find_afresh();
        emitter.stop_output();
        state_.listing_enabled = false;
        // The warnings are for programs that assemble.
        warnings.set_mode(WarningMode::off);
      }
      state_.current_pass = Pass::emit;
      state_.line_number = 1;
      emitter.location_counter = origin;
      emitter.set_object_address(origin);
      if (announce_pass && !first_pass_failed) announce_pass(2);
      if (!first_pass_failed && parser.statement_record_usable()) {
        parser.replay_statement_record();
      } else {
        parser.parse_source();
      }
      completed = !first_pass_failed && parser.recovered_errors() == 0;
    }
  } catch (const FatalError&) {
  } catch (const Parser::TooManyErrors&) {
    stopped = true;
  }
  recorded_lines_ = parser.lines_written_from_record();
  diag.write_hidden_count();
  if (stopped) diag.write_stopped(Parser::stop_after_errors);
  diag.report_omitted();
  // The name of the file being read lives with the files of this run.
  state_.source_file = 0;
  state_.source_name = {};
  if (completed && symbols_ != nullptr) write_symbol_file(symbols, files, *symbols_);
  return completed;
}

}  // namespace tarvik
