#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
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

/// A change to the diagnostic's line that would mend it: the columns from `column` up to
/// (not including) `end_column` replaced by `text`. Equal columns insert; an empty text
/// deletes.
struct DiagnosticFix {
  int column = 0;      ///< From 1.
  int end_column = 0;  ///< Past the last character replaced.
  std::string text;
};

/// One diagnostic as data, for callers that show it themselves (an editor, the web page).
struct DiagnosticRecord {
  std::string file;  ///< The source's name, or the included file's; empty when none was given.
  int line = 0;      ///< From 1; 0 when the message belongs to no line.
  int column = 0;    ///< From 1; 0 when not known.
  Severity severity = Severity::fatal;
  std::string message;  ///< Without the "line: N, " lead and the final period.
  std::string hint;     ///< What would have been accepted, where that is short; may be empty.
  /// Past the last character of what the diagnostic points at, on the same line; equal to
  /// `column` for a place between two characters, 0 when the column is not known.
  int end_column = 0;
  std::vector<DiagnosticFix> fixes;  ///< What would mend the line, where the hint says so.
};

/// Where the scanner stands in the source, for diagnostics that point into a line. The
/// lexer is one; the offsets index source_text().
class SourcePosition {
 public:
  virtual std::string_view source_text() const = 0;
  /// The first byte of the line being read (of the line just ended, after its newline).
  virtual std::size_t line_offset() const = 0;
  /// The first byte of the token read last.
  virtual std::size_t token_offset() const = 0;
  /// Whether the token read last ended its line (a newline, or the end of the input).
  virtual bool line_ended() const = 0;
  /// Past the last byte of the token read last.
  virtual std::size_t token_end() const = 0;
  /// Past the last byte of the token of the current line that begins at `offset`, among those
  /// read so far; `offset` itself when none begins there.
  virtual std::size_t end_of_token_at(std::size_t offset) const = 0;

 protected:
  ~SourcePosition() = default;
};

/// What a diagnostic says beyond its plain message, in the editor form and the records only:
/// the place it points at, what was found, and what would be accepted.
struct DiagnosticDetail {
  static constexpr std::size_t at_token = static_cast<std::size_t>(-1);
  /// Byte offset in the source text; at_token: the token read last (or, with `line_start`,
  /// the first character of that line that is not a blank).
  std::size_t offset = at_token;
  /// Where the line that the diagnostic names begins, for a report about another line than
  /// the one being read (an .if left open, at the end of its file); at_token: that line.
  std::size_t line_start = at_token;
  std::string message;  ///< In place of the plain message; empty: the plain message.
  std::string hint;     ///< What would be accepted, where that is short; may be empty.
  /// Past the last byte that the diagnostic points at; at_token: the end of the token that
  /// begins at `offset`.
  std::size_t end = at_token;
  /// Byte ranges of the source and their replacements, on the diagnostic's line.
  struct Fix {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string text;
  };
  std::vector<Fix> fixes{};
};

/// Writes every diagnostic line of a run and counts the counted errors: "line: N, message."
/// by default (on a line of an included file led by its name, "defs.inc: line: N,
/// message."), or the editor form, which names the file on every line. With a record list it
/// also keeps each diagnostic as a record, with its file, its column and the detail's message
/// and hint. The editor form and the records take the first max_shown_diagnostics of a run
/// and a fatal one; report_omitted() then counts the rest in one line and one record. The
/// plain lines are never cut.
class Diagnostics {
 public:
  Diagnostics(RunState& state, TextSink& err, std::vector<DiagnosticRecord>* records = nullptr)
      : state_(state), err_(err), records_(records) {}

  /// Takes lines and columns from `position` from now on (none: column 0).
  void locate_with(const SourcePosition* position) { position_ = position; }
  /// The form of the written lines, and the file name that the editor form and records show.
  void set_form(DiagnosticForm form, std::string_view file_name) {
    form_ = form;
    file_name_ = file_name;
  }

  /// For a run that goes on after its fatal errors: at most `limit` errors are shown, the
  /// others only counted for write_hidden_count(); and a line that had a diagnostic in the
  /// first pass gets none in the second, which reads it again.
  void keep_going(int limit) { error_limit_ = limit; }
  /// Whether the next error's detail is shown anywhere: in the editor form or the records,
  /// and not beyond the limit. A detail that costs a search is made only then.
  bool wants_detail() const {
    return (form_ == DiagnosticForm::gnu || records_ != nullptr) &&
           (error_limit_ == 0 || errors_shown_ < error_limit_);
  }
  /// "N more errors not shown", when the limit hid some.
  void write_hidden_count();
  /// "assembly stopped after N errors": a run that went on after its errors gave up.
  void write_stopped(int errors);
  /// Whether the diagnostic reported last repeated one of the first pass; such a fatal error
  /// was counted when the first pass found it.
  bool last_repeated() const { return last_repeated_; }

  /// Reports the message and ends the run: throws FatalError.
  [[noreturn]] void fatal(std::string_view message, const DiagnosticDetail& detail = {});
  /// The parser's own fatal errors ("syntax error", "yacc stack overflow").
  [[noreturn]] void parser_error(std::string_view message, const DiagnosticDetail& detail = {}) {
    fatal(message, detail);
  }
  /// Reports the message, counts it in error_count and returns.
  void error(std::string_view message, const DiagnosticDetail& detail = {});
  /// Reports the message as a warning ("line: N, warning: message."): not counted.
  void warning(std::string_view message, const DiagnosticDetail& detail = {});
  /// The same, or with `as_error` a counted error, "line: N, error: message." (the editor form
  /// says "error"): the warnings that -Werror makes errors.
  void warning(std::string_view message, const DiagnosticDetail& detail, bool as_error);
  /// At the end of a run: when diagnostics were left out of the editor form and the
  /// records, one line and one record that say how many.
  void report_omitted();

  static constexpr std::size_t max_shown_diagnostics = 1000;

 private:
  /// Returns false for a repetition of the first pass's, which is not written.
  bool report(Severity severity, std::string_view message, const DiagnosticDetail& detail,
              std::string_view plain_lead = {});
  void write_fix_it(std::string_view file, const DiagnosticFix& fix);
  /// A line that counts what was left out: a note in the editor form, and a record of
  /// `record_severity`.
  void write_count_note(std::string_view text, Severity record_severity);

  enum class Showing : unsigned char { shown, hidden, repeated };
  /// Whether a diagnostic of `severity` on the current line is written, hidden beyond the
  /// limit, or a repetition of the first pass's.
  Showing showing(Severity severity);

  RunState& state_;
  TextSink& err_;
  std::vector<DiagnosticRecord>* records_;
  int error_limit_ = 0;  ///< 0: every diagnostic is shown.
  int errors_shown_ = 0;
  int errors_hidden_ = 0;
  bool last_repeated_ = false;
  /// The lines that had an error, and those that had a warning, in the first pass: each by
  /// its file, its line and the name of the expansion it stands in (line_key).
  std::unordered_set<std::string> first_pass_error_lines_;
  std::unordered_set<std::string> first_pass_warning_lines_;
  const SourcePosition* position_ = nullptr;
  DiagnosticForm form_ = DiagnosticForm::plain;
  std::string file_name_;
  std::size_t shown_ = 0;
  std::size_t omitted_ = 0;
};

/// One source line as the editor form shows it: where it stands in the source (a view, not a
/// copy, so that many diagnostics on one long line cost no more than their number) and the
/// column (from 1, a tab one column) of `offset` in it. The line runs from `line_start` to
/// its line feed; a final carriage return is left out. An offset before the line is its
/// column 1; one past its end stays past it.
struct SourceLineView {
  std::size_t start = 0;   ///< Offset of the line's first byte in the source.
  std::size_t length = 0;  ///< Its bytes, without the line feed and a final carriage return.
  int column = 0;
};
SourceLineView view_source_line(std::string_view source, std::size_t line_start,
                                std::size_t offset);

/// The column (from 1) of `offset` on the line that begins at `line_start`, as
/// view_source_line counts it.
int source_column(std::size_t line_start, std::size_t offset);

/// The most bytes of a line that the editor form prints; of a longer line it prints this
/// many around the column, with "..." where it was cut.
inline constexpr std::size_t source_window_bytes = 120;

/// Writes the line of `view` as the editor form shows it (control characters other than a
/// tab as '?', a long line cut to its window) and under it the caret at the column and '~'
/// under the rest of the range up to `end_column`.
void write_source_line(TextSink& out, std::string_view source, const SourceLineView& view,
                       int end_column);

}  // namespace tarvik
