#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/diagnostics.h"
#include "scan/token.h"

namespace tarvik {

class SymbolTable;

/// The line that a diagnostic belongs to: the source text, where the line begins, and its
/// tokens as the lexer found them (Lexer::line_tokens()), its newline the last. The
/// explanations below read them to say what was found there and what would have been
/// accepted; they run only when a diagnostic is reported.
struct SourceLineAt {
  std::string_view source;
  std::size_t line_start = 0;
  std::vector<LineToken> tokens;
};

/// The token at which the parser stopped: its kind (the parser's kinds: 0 is the end of the
/// input, 256 a NUL byte) and where the lexer found it.
struct FoundToken {
  int kind = 0;
  std::size_t start = 0;
  std::size_t end = 0;  ///< Past its last byte.
};

/// The syntax error at `token`. `expected` is the kind that the parser wanted there, or 0
/// when it wanted one of several.
DiagnosticDetail explain_syntax_error(const SourceLineAt& line, const FoundToken& token,
                                      int expected);

/// Whether the line reads as the Intel-style syntax: a control ($MOD52), a directive word
/// without its period at its start (ORG, DB, DS, CSEG, ...), or a definition NAME EQU value
/// (SET, BIT, DATA, IDATA, XDATA, CODE, MACRO).
bool looks_intel_style(const SourceLineAt& line);

/// The directives as a message lists them, ".org, .db, ... and .endif".
std::string directive_list();

/// An instruction whose operands parse but that the 8051 lacks (SETB A, XCH A,#data, XCHD
/// with a source other than @Ri): "SETB has no form 'setb a'".
DiagnosticDetail explain_missing_form(const SourceLineAt& line);

/// A name that is still undefined where it is used; `pass_one` for the directives that need
/// its value in the first pass. `close_names` (from close_symbols) are offered in its place.
DiagnosticDetail explain_undefined(std::string_view name, std::size_t offset, bool pass_one,
                                   std::string_view close_names = {});

/// A name defined a second time (or a predefined one defined again).
DiagnosticDetail explain_redefinition(std::string_view name);

/// A value outside the range of its operand: `byte_sized` for the one-byte operands (-127 to
/// 255), otherwise 16 bits; the line tells an immediate from an address or a data item.
DiagnosticDetail explain_range(const SourceLineAt& line, std::size_t offset, std::int32_t value,
                               bool byte_sized);

/// A relative jump of `distance` bytes from the next instruction, beyond -128..+127.
DiagnosticDetail explain_relative_reach(const SourceLineAt& line, std::size_t offset,
                                        std::int32_t distance);

/// A bit address beyond 8 bits, and a byte whose bits have no bit addresses.
DiagnosticDetail explain_bit_range(std::size_t offset, std::int32_t value);
DiagnosticDetail explain_not_bit_addressable(std::size_t offset, std::uint32_t byte_address);

/// Up to three reserved mnemonics within one edit of `word` (a letter changed, added, dropped
/// or two swapped), as "'mov'" or "'jb' or 'jnb'"; empty when none is that close.
std::string close_mnemonics(std::string_view word);

/// Up to three defined names (the predefined ones included) within one edit of `name`, as
/// close_mnemonics gives them; empty when none is that close or more are.
std::string close_symbols(std::string_view name, const SymbolTable& symbols);

}  // namespace tarvik
