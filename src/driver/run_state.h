#pragma once

namespace tarvik {

/// The state of one assembly run that every stage reads: which pass, which line, how many errors.
struct RunState {
  int current_pass = 0;  ///< 0 in the first pass, 1 in the second.
  int line_number = 1;   ///< Source line being read, from 1; advanced by the lexer.
  int error_count = 0;   ///< Counted errors so far; never reset between the passes.
  bool listing_enabled = false;
};

}  // namespace tarvik
