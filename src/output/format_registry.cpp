/*
 * Ties each output format name to a factory for its writer through one fixed table, and works with
 * row indexes rather than pointers. A requested name is searched for from the top, and row 0
 * serves both when no name is given and, after a warning, when the name is unknown, so moving the
 * rows changes the default. The numeric argument parser stands apart from the table; the writers
 * that take an address offset call it when they are opened.
 */
#include "output/format_registry.h"

#include <limits>

#include "base/text_sink.h"
#include "output/byte_writer.h"
#include "output/hex_writer.h"
#include "output/od_writer.h"
#include "output/srec_writer.h"
#include "output/tdr_writer.h"

namespace tarvik {

namespace {

// Each instantiation is a plain function matching `OutputFormat::create`, so the table can be
// constant-initialized and no writer exists until a row's `create` is called.
template <class Writer>
std::unique_ptr<ObjectWriter> make_writer() {
  return std::make_unique<Writer>();
}

constexpr std::string_view writting_failure = "Cannot open %s for writting.\n";
constexpr std::string_view writing_failure = "Cannot open %s for writing.\n";

}  // namespace

// The three S-record rows share one writer, which reads its variant from the name it is
// opened with.
constinit const std::array<OutputFormat, 7> output_formats = {{
    {"hex", make_writer<HexWriter>, true, writting_failure},
    {"tdr", make_writer<TdrWriter>, false, writting_failure},
    {"byte", make_writer<ByteWriter>, false, writting_failure},
    {"od", make_writer<OdWriter>, false, writting_failure},
    {"srec2", make_writer<SrecWriter>, false, writing_failure},
    {"srec3", make_writer<SrecWriter>, false, writing_failure},
    {"srec4", make_writer<SrecWriter>, false, writing_failure},
}};

std::optional<std::size_t> find_output_format(std::string_view name) {
  for (std::size_t index = 0; index < output_formats.size(); ++index) {
    if (output_formats[index].name == name) return index;
  }
  return std::nullopt;
}

std::size_t select_output_format(const std::optional<std::string>& format_name, TextSink& err) {
  if (!format_name) return 0;
  // The test is for presence, not for the index value, so naming row 0 explicitly returns 0
  // without the warning.
  if (const std::optional<std::size_t> index = find_output_format(*format_name)) return *index;
  err.write("warning: no format \"");
  err.write(*format_name);
  err.write("\", using \"");
  err.write(output_formats[0].name);
  err.write("\"\n");
  return 0;
}

void print_format_names(TextSink& err) {
  err.write("\tfmt is one of:");
  for (std::size_t index = 0; index < output_formats.size(); ++index) {
    if (index > 0) err.write(", ");
    err.write(output_formats[index].name);
  }
  err.write(".\n");
}

std::int32_t parse_format_argument(std::string_view text) {
  std::size_t position = 0;
  const auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  while (position < text.size() && is_space(text[position])) ++position;
  bool negative = false;
  if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
    negative = text[position] == '-';
    ++position;
  }
  // The magnitude stops growing once it is past every int32 value, so it cannot overflow.
  constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
    // With the limit at 2147483648, the largest result is 2147483648 * 10 + 9, well within 64
    // bits; further digits are skipped.
    if (magnitude <= limit) magnitude = magnitude * 10 + (text[position] - '0');
    ++position;
  }
  if (negative) {
    // For "-2147483648" the magnitude equals the limit and yields INT32_MIN exactly, while the
    // same digits without the sign saturate to 2147483647.
    return magnitude >= limit ? std::numeric_limits<std::int32_t>::min()
                              : static_cast<std::int32_t>(-magnitude);
  }
  return magnitude >= limit ? std::numeric_limits<std::int32_t>::max()
                            : static_cast<std::int32_t>(magnitude);
}

}  // namespace tarvik
