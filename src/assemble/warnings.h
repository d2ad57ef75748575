#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/run_state.h"

namespace tarvik {

class Diagnostics;
struct SymbolEntry;

/// What the run makes of the lines that assemble but seldom mean what they say.
enum class WarningMode : unsigned char {
  off,     ///< Not looked for: the default of the plain form.
  on,      ///< Reported, changing neither the object nor the exit status.
  errors,  ///< Reported as counted errors.
};

/// One piece of an expression as the parser met it, in source order: what the check of its
/// grouping needs to rebuild it under two sets of precedences.
struct ExprPiece {
  enum class Kind : std::uint8_t { operand, negate, binary };
  Kind kind = Kind::operand;
  /// A binary operator's kind as the parser has it ('>' and '<' for the shifts).
  int op = 0;
  /// An operand's value (a group in parentheses: the value of what it holds).
  std::int32_t value = 0;
  /// An operand's text, from `begin` to `end` in the source; an operator's first character.
  std::size_t begin = 0;
  std::size_t end = 0;
  const SymbolEntry* name = nullptr;  ///< An operand that is one name.
  bool number = false;                ///< An operand that is one number as written.
};

/// The warnings of one run. They are looked for in the second pass alone, where every value
/// is known and each line is read once, so that a cause is reported once.
class Warnings {
 public:
  Warnings(RunState& state, Diagnostics& diag) : state_(state), diag_(diag) {}

  void set_mode(WarningMode mode) { mode_ = mode; }
  /// Whether the checks run now.
  bool active() const { return mode_ != WarningMode::off && state_.current_pass == Pass::emit; }

  /// A .org has placed the code.
  void origin_set() {
    if (active()) origin_set_ = true;
  }
  /// A .end has ended the program.
  void end_seen() {
    if (active()) end_pending_ = true;
  }
  /// A line is done: `statement` when it held a directive or an instruction, `bytes` the
  /// count of bytes it emitted.
  void line_done(bool statement, std::size_t bytes);
  /// A number as written from `begin` to `end` in `source`, of value `value`.
  void number(std::string_view source, std::size_t begin, std::size_t end, std::int32_t value);
  /// A bit operand without a selector that is the name `name`, at `offset`.
  void bit_operand(const SymbolEntry& name, std::size_t offset);
  /// A direct-address source operand that is `piece`, of an instruction that could take an
  /// immediate value in its place.
  void direct_source(std::string_view source, const ExprPiece& piece);
  /// A complete expression (or the inside of a group) of value `value`.
  void expression(std::string_view source, std::span<const ExprPiece> pieces, std::int32_t value);

 private:
  /// `end`: past what the warning points at; at_token: the end of the token at `offset`.
  void report(std::string_view message, std::string_view hint, std::size_t offset,
              std::size_t end = static_cast<std::size_t>(-1));

  RunState& state_;
  Diagnostics& diag_;
  WarningMode mode_ = WarningMode::off;
  bool origin_set_ = false;
  bool origin_reported_ = false;
  bool end_pending_ = false;  ///< Seen on the line being finished.
  bool end_seen_ = false;
  bool end_reported_ = false;
};

}  // namespace tarvik
