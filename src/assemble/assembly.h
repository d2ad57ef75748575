#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "driver/run_state.h"

namespace tarvik {

class ObjectWriter;
class TextSink;

/// Runs the two passes over one source held in memory: the first pass defines the symbols,
/// the check between the passes stops on counted errors, the second pass emits and lists.
/// The writer must be open; closing it, and the files, is the caller's.
class Assembly {
 public:
  /// `listing` may be null (no listing is written). Diagnostics go to `diagnostics`.
  Assembly(std::string_view source, ObjectWriter& writer, TextSink* listing, TextSink& diagnostics);

  /// Returns true when both passes ran to the end of the input, false when the run reached
  /// the abort point (a fatal diagnostic, or counted errors in the first pass).
  /// `announce_pass` is called with 1 and 2 just before each pass begins.
  bool run(const std::function<void(int pass)>& announce_pass = {});

  const RunState& state() const { return state_; }

 private:
  std::string_view source_;
  ObjectWriter& writer_;
  TextSink* listing_;
  TextSink& diagnostics_;
  RunState state_;
};

/// Everything one in-process run produced.
struct AssembleResult {
  std::string object;       ///< The object text as written (also when the run aborted).
  std::string listing;      ///< The listing text (empty without a listing).
  std::string diagnostics;  ///< Everything written to the error stream, warnings included.
  bool completed = false;   ///< Both passes ran to the end.
  int error_count = 0;
  int exit_status = 1;      ///< 0 only when completed without any counted error.
};

/// Assembles `source` from memory into memory, as the command line would with -F and -A.
AssembleResult assemble_in_memory(std::string_view source,
                                  const std::optional<std::string>& format_name = std::nullopt,
                                  const std::optional<std::string>& format_argument = std::nullopt,
                                  bool with_listing = true);

}  // namespace tarvik
