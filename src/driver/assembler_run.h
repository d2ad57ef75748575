#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assemble/symbol_definitions.h"
#include "assemble/warnings.h"
#include "base/diagnostics.h"
#include "output/format_registry.h"
#include "scan/source_files.h"

namespace tarvik {

class ObjectWriter;
class TextSink;

/// How a run assembles, whoever starts it: the command line's -F, -A and -fdiagnostics, the
/// name that the diagnostics give the source, and what the run may read besides its source.
struct RunOptions {
  std::optional<std::string> format_name;
  std::optional<std::string> format_argument;
  DiagnosticForm diagnostic_form = DiagnosticForm::plain;
  /// Empty: records name no file, the editor form says "<source>", the symbol file shows
  /// the main source's lines as ":LINE". Relative .include names are taken from its
  /// directory.
  std::string file_name;
  /// Where .include finds its files. Without one (the default) every .include is refused
  /// with a fatal diagnostic: a source that came with a web request must not read the
  /// server's files.
  const IncludeResolver* includes = nullptr;
  FileIdentity source_identity;  ///< How an .include of the main source itself is recognised.
  /// Whether the run goes on after a fatal error to report every error; without a choice the
  /// editor form does and the plain form does not.
  std::optional<bool> keep_going;
  /// Without a mode the editor form looks for the warnings and the plain form does not.
  std::optional<WarningMode> warnings;
  SymbolDefinitions definitions;     ///< Defined before the first line, as -D does.
  Syntax syntax = Syntax::standard;  ///< The source language, as -fsyntax= gives it.
};

/// Where a run's output goes; a null listing, symbol sink or record list is not made.
struct RunSinks {
  TextSink& object;
  TextSink& diagnostics;
  TextSink* listing = nullptr;
  TextSink* symbols = nullptr;
  std::vector<DiagnosticRecord>* records = nullptr;
};

/// The format row that `format_name` selects: row 0 when none is given. An unknown name
/// selects row 0 too, and says so: the "warning: no format" line in `diagnostics` and, with a
/// record list, the same warning as a record of the file `file_name`.
const OutputFormat& choose_output_format(const std::optional<std::string>& format_name,
                                         TextSink& diagnostics,
                                         std::vector<DiagnosticRecord>* records,
                                         std::string_view file_name);

struct RunOutcome {
  bool completed = false;  ///< Both passes ran to the end.
  int error_count = 0;
};

/// One run of the assembler over `source`: opens `writer` on the object sink, assembles both
/// passes (calling `announce_pass` with 1 and 2 before each) and closes the writer. Should
/// memory run out (std::bad_alloc), the writer is left for the caller to close.
RunOutcome run_assembler(std::string_view source, const RunOptions& options, ObjectWriter& writer,
                         const RunSinks& sinks,
                         const std::function<void(int pass)>& announce_pass = {});

}  // namespace tarvik
