#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assemble/symbol_definitions.h"
#include "assemble/warnings.h"
#include "base/diagnostics.h"
#include "driver/assembler_run.h"

namespace tarvik {

/// Consecutive addresses that received bytes, in the order the run emitted them.
struct ByteRange {
  std::uint32_t start = 0;
  std::uint32_t length = 0;
};

/// Everything one in-process run produced.
struct AssembleResult {
  std::string object;       ///< The object text as written (also when the run aborted).
  std::string listing;      ///< The listing text (empty without a listing).
  std::string diagnostics;  ///< Everything written to the error stream, warnings included.
  std::string symbols;      ///< The symbol file of a completed run, when asked for.
  /// The same diagnostics as records, in the order they were written.
  std::vector<DiagnosticRecord> records;
  /// Where the emitted bytes went; a byte at the address that follows a range extends it.
  std::vector<ByteRange> ranges;
  std::uint32_t byte_count = 0;  ///< Bytes emitted, the sum of the ranges' lengths.
  bool completed = false;        ///< Both passes ran to the end.
  int error_count = 0;
  int exit_status = 1;  ///< 0 only when completed without any counted error.
};

/// How assemble_in_memory runs: as any run (format, argument, diagnostic form, file name,
/// what .include may read), and which of the optional outputs it makes.
struct AssembleOptions : RunOptions {
  bool with_listing = true;
  bool with_symbols = false;  ///< Writes AssembleResult::symbols.
};

/// Assembles `source` from memory into memory, as the command line would. The records carry
/// each diagnostic's line, column, message and hint: what the editor form shows, as data.
AssembleResult assemble_in_memory(std::string_view source, const AssembleOptions& options);

/// Assembles `source` from memory into memory, as the command line would with -F and -A.
AssembleResult assemble_in_memory(std::string_view source,
                                  const std::optional<std::string>& format_name = std::nullopt,
                                  const std::optional<std::string>& format_argument = std::nullopt,
                                  bool with_listing = true);

}  // namespace tarvik
