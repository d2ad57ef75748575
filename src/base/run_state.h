#pragma once

#include <cstdint>

namespace tarvik {

/// The two passes over the source: the first defines the symbols and counts the bytes, the
/// second emits the bytes, checks the values and writes the listing.
enum class Pass : std::uint8_t { define, emit };

/// The state of one assembly run that every stage reads: which pass, which line, how many errors.
struct RunState {
  Pass current_pass = Pass::define;
  int line_number = 1;  ///< Source line being read, from 1; advanced by the lexer.
  int error_count = 0;  ///< Counted errors so far; never reset between the passes.
  bool listing_enabled = false;
};

}  // namespace tarvik
