#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "output/object_writer.h"

namespace tarvik {

class TextSink;

/// A row of the format table: the name given after -F and how to make its writer.
struct OutputFormat {
  std::string_view name;
  std::unique_ptr<ObjectWriter> (*create)();
  /// Whether the object file name "stdout" means the standard output stream.
  bool stdout_capable;
  /// The message written when the object file cannot be created; %s is the file name.
  std::string_view open_failure;
};

/// The seven formats in their fixed order; row 0 (hex) is the default and the fallback.
extern const std::array<OutputFormat, 7> output_formats;

/// The row named `name` (case significant), if there is one.
std::optional<std::size_t> find_output_format(std::string_view name);

/// Finds the row named `format_name` (case significant). No name selects row 0 silently;
/// an unknown name writes the "warning: no format" line to `err` and selects row 0.
std::size_t select_output_format(const std::optional<std::string>& format_name, TextSink& err);

/// Writes "\tfmt is one of:" and the names "hex, tdr, ...", then ".\n", to `err`.
void print_format_names(TextSink& err);

/// Reads the -A text as a decimal integer: leading white space, an optional sign, digits up to
/// the first non-digit; 0 without digits. Values beyond 32 bits saturate at INT32_MIN/INT32_MAX.
std::int32_t parse_format_argument(std::string_view text);

}  // namespace tarvik
