#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/run_state.h"

namespace tarvik {

class TextSink;

/// Thrown after a fatal diagnostic has been written; only the run's abort point catches it.
struct FatalError {};

enum class Severity : unsigned char { fatal, error, warning };

/// How diagnostics are written: "line: N, message." (plain), or the form that editors and
/// IDEs read, "FILE:LINE:COLUMN: error: message" followed by the source line and a caret.
enum class DiagnosticForm : unsigned char { plain, gnu };

/// One diagnostic as data, for callers that show it themselves (an editor, the web page).
struct DiagnosticRecord {
  std::string file;  ///< The source's name; empty for a source held only in memory.
  int line = 0;      ///< From 1; 0 when the message belongs to no line.
  int column = 0;    ///< From 1; 0 when not known.
  Severity severity = Severity::fatal;
  std::string message;  ///< Without the "line: N, " lead and the final period.
  std::string hint;     ///< What would have been accepted, where that is short; may be empty.
};

/// Writes every "line: N, message." line of a run and counts the counted errors. With a
/// record list it also keeps each diagnostic as a record.
class Diagnostics {
 public:
  Diagnostics(RunState& state, TextSink& err, std::vector<DiagnosticRecord>* records = nullptr)
      : state_(state), err_(err), records_(records) {}

  /// Reports the message and ends the run: throws FatalError.
  [[noreturn]] void fatal(std::string_view message);
  /// The parser's own fatal errors ("syntax error", "yacc stack overflow").
  [[noreturn]] void parser_error(std::string_view message) { fatal(message); }
  /// Reports the message, counts it in error_count and returns.
  void error(std::string_view message);

 private:
  void report(Severity severity, std::string_view message);

  RunState& state_;
  TextSink& err_;
  std::vector<DiagnosticRecord>* records_;
};

}  // namespace tarvik
