#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assemble/symbol_definitions.h"
#include "assemble/warnings.h"
#include "base/diagnostics.h"
#include "base/run_state.h"
#include "scan/source_files.h"

namespace tarvik {

class ObjectWriter;
class TextSink;

/// Runs the two passes over one source held in memory: the first pass defines the symbols,
/// the check between the passes stops on counted errors, the second pass emits and lists.
/// The writer must be open; closing it, and the files, is the caller's.
class Assembly {
 public:
  /// `listing` may be null (no listing is written). Diagnostics go to `diagnostics`.
  Assembly(std::string_view source, ObjectWriter& writer, TextSink* listing, TextSink& diagnostics);

  /// Returns true when both passes ran to the end of the input, false when the run reached
  /// the abort point (a fatal diagnostic, or counted errors in the first pass).
  /// `announce_pass` is called with 1 and 2 just before each pass begins.
  bool run(const std::function<void(int pass)>& announce_pass = {});

  /// Keeps every diagnostic of the next runs in `records` as well.
  void record_diagnostics(std::vector<DiagnosticRecord>& records) { records_ = &records; }
  /// Writes the diagnostics of the next runs in `form`, naming the source `file_name`.
  void set_diagnostic_form(DiagnosticForm form, std::string file_name) {
    form_ = form;
    file_name_ = std::move(file_name);
  }
  /// The identity of the main source, which an .include of it is recognised by.
  void set_source_identity(FileIdentity identity) { source_identity_ = identity; }
  /// Where .include reads its files; without one (the default) every .include is refused.
  void set_include_resolver(const IncludeResolver* resolver) { resolver_ = resolver; }
  /// The source language of the next runs.
  void set_syntax(Syntax syntax) { syntax_ = syntax; }
  /// Writes the symbol file to `symbols` when a run completes.
  void write_symbols_to(TextSink& symbols) { symbols_ = &symbols; }
  /// Whether the next runs go on after a fatal error in a line, to report every error: up
  /// to `error_limit` of them, then how many more there were. Such a run fails as the first
  /// error would have made it fail, with the listing and the object as that error left them.
  void set_keep_going(bool keep_going) { keep_going_ = keep_going; }
  static constexpr int error_limit = 50;

  /// Whether the next runs look for the lines that assemble but seldom mean what they say.
  void set_warnings(WarningMode mode) { warnings_ = mode; }
  /// Symbols that the next runs define before their first line, as .equ would.
  void define_symbols(SymbolDefinitions definitions) { definitions_ = std::move(definitions); }

  /// Whether the next runs may write their second pass from the first pass's record of the
  /// lines (the default); without it, the second pass parses every line again.
  void set_statement_record(bool use) { statement_record_ = use; }
  /// How many lines the last second pass wrote from the record, without parsing them again.
  std::size_t recorded_lines() const { return recorded_lines_; }

  const RunState& state() const { return state_; }

 private:
  /// What a first pass assumes of the layout: the addresses of the relocatable segments, and
  /// the generic jumps to later targets that are long.
  struct Layout {
    std::vector<std::int32_t> bases;
    std::vector<bool> long_jumps;
  };
  /// One run of the passes with `layout`; nullopt when the first pass learnt another one
  /// (`layout` then holds it).
  std::optional<bool> run_passes(const std::function<void(int pass)>& announce_pass, Layout& layout,
                                 int attempt);

  std::string_view source_;
  ObjectWriter& writer_;
  TextSink* listing_;
  TextSink& diagnostics_;
  std::vector<DiagnosticRecord>* records_ = nullptr;
  DiagnosticForm form_ = DiagnosticForm::plain;
  std::string file_name_;
  FileIdentity source_identity_;
  const IncludeResolver* resolver_ = nullptr;
  TextSink* symbols_ = nullptr;
  SymbolDefinitions definitions_;
  WarningMode warnings_ = WarningMode::off;
  bool keep_going_ = false;
  Syntax syntax_ = Syntax::standard;
  bool statement_record_ = true;
  std::size_t recorded_lines_ = 0;
  RunState state_;
};

}  // namespace tarvik
