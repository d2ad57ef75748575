#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/run_state.h"

namespace tarvik {

class Diagnostics;

/// The conditional directive that a line holds, found without scanning it: a period (blanks
/// around it allowed) and the word if, else or endif in any case, at the start of the line.
/// The Intel-style syntax adds ELSEIF (and ELSEIFN, ELSEIFDEF, ...), and reads IFN, IFDEF,
/// IFNDEF, IFB, IFNB, IFIDN, IFDIF, $IF and #if (and the like) as the if_word that opens a
/// block.
enum class ConditionalWord : std::uint8_t { none, if_word, else_word, endif_word, elseif_word };

/// The conditional directive at the start of `line`, as the lines that are passed over are
/// searched for it; a label before it is not looked for. The Intel-style syntax writes the
/// words without the period.
ConditionalWord find_conditional_word(std::string_view line, Syntax syntax = Syntax::standard);

/// Whether `word` names a conditional directive, as its word after the period.
ConditionalWord conditional_word(std::string_view word);

/// The open .if blocks of a pass: whether lines are assembled, and the checks of the block
/// structure. The first pass decides each .if; the second pass takes the same decisions in
/// the same order, so that both passes assemble exactly the same lines.
class Conditionals {
 public:
  static constexpr std::size_t max_depth = 32;

  /// Whether the current line is assembled: every open block is on its assembled side.
  bool assembling() const { return skipping_from_ == none; }
  /// Open blocks, those passed over included.
  std::size_t depth() const { return levels_.size(); }
  /// While lines are passed over: the number of open blocks outside the one whose side is
  /// passed over; the blocks beyond it were opened among the lines passed over.
  std::size_t skipping_level() const { return skipping_from_; }

  /// `.if`, its value known, on the current line of `state`: the lines up to its .else or
  /// .endif are assembled when `value` is not 0 (in the second pass: when they were in the
  /// first). `file_depth` is the include depth of the file that holds it.
  /// `line_start` is where the .if's line begins in its file's text.
  void open_if(std::int32_t value, const RunState& state, std::size_t file_depth,
               std::size_t line_start, Diagnostics& diag);
  /// A nested .if among the lines that are passed over: only its structure counts.
  void open_skipped_if(const RunState& state, std::size_t file_depth, std::size_t line_start,
                       Diagnostics& diag);
  /// `.else` in the file at `file_depth`.
  void on_else(std::size_t file_depth, Diagnostics& diag);
  /// ELSEIF in the file at `file_depth`, its value known: its lines are assembled when no
  /// side of the block before it was and `value` is not 0 (in the second pass: when they
  /// were in the first).
  void on_elseif(std::int32_t value, const RunState& state, std::size_t file_depth,
                 Diagnostics& diag);
  /// Whether a side of the innermost block has been assembled already: an ELSEIF then
  /// assembles nothing, and its value is not needed.
  bool innermost_taken() const { return !levels_.empty() && levels_.back().taken; }
  /// `.endif` in the file at `file_depth`.
  void on_endif(std::size_t file_depth, Diagnostics& diag);
  /// At the end of a file (the main source or an included one): fatal when a block that it
  /// opened is still open. The diagnostic names the line of that block's .if.
  void check_closed(std::size_t file_depth, RunState& state, Diagnostics& diag) const;
  /// Closes the blocks that the files or expansions from `file_depth` on opened, as an
  /// expansion left early (EXITM) leaves them.
  void drop_from(std::size_t file_depth);
  /// Starts the second pass.
  void rewind();

 private:
  static constexpr std::size_t none = static_cast<std::size_t>(-1);

  struct Level {
    int if_line;             ///< The line of the .if, for the report of an unclosed block...
    std::size_t if_offset;   ///< ...and where it begins in its file's text.
    std::size_t file_depth;  ///< The include depth of the file that holds the .if.
    bool assembling;         ///< The lines of the current side are assembled.
    bool taken;              ///< A side of the block, this one or one before, was assembled.
    bool else_seen = false;
  };
  /// The open block that a directive in the file at `file_depth` belongs to, or fatal with
  /// `unmatched` when that file has none open.
  Level& innermost(std::size_t file_depth, std::string_view unmatched, Diagnostics& diag);
  void push(Level level, Diagnostics& diag);
  void update_skipping();

  std::vector<Level> levels_;
  /// The first level whose lines are passed over, or none.
  std::size_t skipping_from_ = none;
  /// Every decision of the first pass, in order, and how many of them the second pass took.
  std::vector<bool> decisions_;
  std::size_t replayed_ = 0;
};

}  // namespace tarvik
