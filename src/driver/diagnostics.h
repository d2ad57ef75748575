#pragma once

#include <string_view>

#include "driver/run_state.h"

namespace tarvik {

class TextSink;

/// Thrown after a fatal diagnostic has been written; only the run's abort point catches it.
struct FatalError {};

/// Writes every "line: N, message." line of a run and counts the counted errors.
class Diagnostics {
 public:
  Diagnostics(RunState& state, TextSink& err) : state_(state), err_(err) {}

  /// Reports the message and ends the run: throws FatalError.
  [[noreturn]] void diag_fatal(std::string_view message);
  /// The parser's own fatal errors ("syntax error", "yacc stack overflow").
  [[noreturn]] void parser_error(std::string_view message) { diag_fatal(message); }
  /// Reports the message, counts it in error_count and returns.
  void diag_error(std::string_view message);

 private:
  void write_line(std::string_view message);

  RunState& state_;
  TextSink& err_;
};

}  // namespace tarvik
