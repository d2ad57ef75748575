#pragma once

#include <cstdint>
#include <string_view>

namespace tarvik {

/// The two passes over the source: the first defines the symbols and counts the bytes, the
/// second emits the bytes, checks the values and writes the listing.
enum class Pass : std::uint8_t { define, emit };

/// The source language of a run: the default one, or the Intel-style one of -fsyntax=intel
/// (directives without a period, EQU/SET/BIT/DATA definitions, controls, ASM51 expressions).
enum class Syntax : std::uint8_t { standard, intel };

/// The state of one assembly run that every stage reads: which pass, which line, how many errors.
struct RunState {
  Pass current_pass = Pass::define;
  int line_number = 1;  ///< Source line being read, from 1; advanced by the lexer.
  int error_count = 0;  ///< Counted errors so far; never reset between the passes.
  bool listing_enabled = false;
  Syntax syntax = Syntax::standard;
  /// The file being read, by number: 0 for the main source, then included files.
  std::uint16_t source_file = 0;
  /// The name that leads the diagnostics of an included file's lines; empty in the main
  /// source, whose diagnostics name no file.
  std::string_view source_name;
};

}  // namespace tarvik
