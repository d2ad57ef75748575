// Fuzz target: assembles arbitrary bytes in memory, twice, and checks what every run must hold.
//
// The first input byte picks the run's settings: the object format (one of the seven, none, an
// empty name or an unknown one), the -A text and whether a listing is written. A first line
// "%intel" after it selects the Intel-style syntax (-fsyntax=intel) for the run. The rest is the
// source and the files it may include: a line "%file" ends the text of one file and starts the
// next, and the files after the main source are called a, b, c and so on (the main source
// itself is "main"), all in an in-memory file system. The first run goes through the format
// registry as the command line does; the second drives the two passes straight into a writer
// that records every address and byte. Both must agree, and when the object is Intel HEX its
// records must decode to exactly the recorded bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assemble/assembly.h"
#include "assemble/recording_writer.h"
#include "base/text_sink.h"
#include "driver/in_memory.h"
#include "output/format_registry.h"
#include "output/object_writer.h"
#include "scan/source_files.h"
#include "scan/symbol_table.h"

namespace {

using tarvik::test::Placed;
using tarvik::test::RecordingWriter;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

void require(bool holds, const char* what) {
  if (!holds) fail(what);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// Decodes an Intel HEX object: data records of type 00 with valid checksums, closed by exactly
/// one end-of-file record on the last line. Returns the bytes with their addresses.
Placed decode_intel_hex(std::string_view text) {
  Placed bytes;
  bool ended = false;
  while (!text.empty()) {
    require(!ended, "hex: text after the end-of-file record");
    const std::size_t end = text.find('\n');
    require(end != std::string_view::npos, "hex: last line without a line feed");
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);

    require(line.size() >= 11 && line.size() % 2 == 1 && line[0] == ':', "hex: bad record shape");
    std::vector<std::uint8_t> fields;
    for (std::size_t i = 1; i < line.size(); i += 2) {
      const int high = hex_digit(line[i]);
      const int low = hex_digit(line[i + 1]);
      require(high >= 0 && low >= 0, "hex: not an upper-case hexadecimal digit");
      fields.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    unsigned sum = 0;
    for (std::uint8_t b : fields) sum += b;
    require((sum & 0xFF) == 0, "hex: checksum");
    const std::size_t count = fields[0];
    require(fields.size() == count + 5, "hex: byte count does not match the record");
    const std::uint32_t address = (std::uint32_t{fields[1]} << 8) | fields[2];
    if (fields[3] == 1) {
      require(count == 0 && address == 0, "hex: unusual end-of-file record");
      ended = true;
      continue;
    }
    require(fields[3] == 0, "hex: record type other than data");
    require(count >= 1 && count <= 16, "hex: data record of 0 or more than 16 bytes");
    require(address + count <= 0x10000, "hex: data record beyond 16 bits");
    for (std::size_t i = 0; i < count; ++i)
      bytes.emplace_back(address + static_cast<std::uint32_t>(i), fields[4 + i]);
  }
  require(ended, "hex: no end-of-file record");
  return bytes;
}

// A diagnostic line, led by the name of an included file when it is on one of its lines, or
// by the call of the expansion it is on ("line 3, in m: line: 2, ..."). A warning is none.
bool is_diagnostic_line(std::string_view line) {
  std::size_t lead = 0;
  if (!line.starts_with("line: ")) {
    const std::size_t colon = line.find(": line: ");
    if (colon == std::string_view::npos) return false;
    const std::string_view name = line.substr(0, colon);
    // The file names are a to z and main.
    const bool file = colon >= 1 && colon <= 4;
    const bool expansion = name.find(", in ") != std::string_view::npos;
    if (!file && !expansion) return false;
    lead = colon + 2;
  }
  const std::size_t comma = line.find(", ", lead);
  return comma == std::string_view::npos || !line.substr(comma + 2).starts_with("warning: ");
}

std::size_t count_diagnostic_lines(std::string_view text) {
  std::size_t count = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    if (is_diagnostic_line(text.substr(start))) ++count;
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return count;
}

/// Format choices: the default (no -F), each row by name, an empty name, an unknown name.
std::optional<std::string> pick_format(unsigned choice) {
  const std::size_t rows = tarvik::output_formats.size();
  if (choice == 0) return std::nullopt;
  if (choice <= rows) return std::string(tarvik::output_formats[choice - 1].name);
  if (choice == rows + 1) return std::string();
  return std::string("nosuch");
}
constexpr unsigned format_choices = 10;

/// -A texts: none, empty, small, negative, beyond 32 bits, and text that is not a plain number.
constexpr std::array<const char*, 13> arguments = {nullptr,
                                                   "",
                                                   "0",
                                                   "1",
                                                   "-1",
                                                   "100",
                                                   "0x10",
                                                   "65536",
                                                   "2147483647",
                                                   "-2147483648",
                                                   "99999999999999999999",
                                                   "  +42z",
                                                   "-99999999999999999999"};

constexpr std::string_view file_separator = "\n%file\n";

/// The main source and, after each separator, one more file of the in-memory file system.
std::string_view split_files(std::string_view input, tarvik::MemoryIncludes& files) {
  std::size_t end = input.find(file_separator);
  const std::string_view main = input.substr(0, end);
  files.add("main", std::string(main));
  std::string name = "a";
  while (end != std::string_view::npos && name.size() == 1 && name[0] <= 'z') {
    // The separator's first line feed ends the last line of the file before it.
    const std::size_t start = end + file_separator.size();
    end = input.find(file_separator, start);
    files.add(name,
              std::string(input.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                                            : end + 1 - start)));
    ++name[0];
  }
  return main;
}

/// A symbol file's names, in order, are sorted without regard to case, each once.
void check_symbol_order(std::string_view text) {
  std::string previous;
  bool first = true;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    require(end != std::string_view::npos, "symbols: last line without a line feed");
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    // VALUE KIND NAME FILE:LINE, the kind padded to five characters.
    const std::size_t value_end = line.find(' ');
    require(value_end == 4 || value_end == 8, "symbols: value of other than 4 or 8 digits");
    const std::string_view rest = line.substr(value_end + 1);
    require(rest.starts_with("label ") || rest.starts_with("equ   ") || rest.starts_with("flag  "),
            "symbols: unknown kind");
    const std::string_view named = rest.substr(6);
    const std::string name(named.substr(0, named.find(' ')));
    require(first || tarvik::compare_nocase(previous, name) < 0, "symbols: not sorted");
    previous = name;
    first = false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned settings = data[0];
  const std::optional<std::string> format = pick_format(settings % format_choices);
  const bool with_listing = (settings / format_choices) % 2 == 0;
  const char* argument_text = arguments[(settings / (2 * format_choices)) % arguments.size()];
  const std::optional<std::string> argument =
      argument_text ? std::optional<std::string>(argument_text) : std::nullopt;
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  constexpr std::string_view intel_marker = "%intel\n";
  const bool intel = input.starts_with(intel_marker);
  if (intel) input.remove_prefix(intel_marker.size());
  const tarvik::Syntax syntax = intel ? tarvik::Syntax::intel : tarvik::Syntax::standard;
  tarvik::MemoryIncludes files;
  const std::string_view source = split_files(input, files);

  tarvik::AssembleOptions options;
  options.format_name = format;
  options.format_argument = argument;
  options.with_listing = with_listing;
  options.file_name = "main";
  options.includes = &files;
  options.source_identity = files.identity("main");
  options.with_symbols = true;
  options.syntax = syntax;
  const tarvik::AssembleResult result = tarvik::assemble_in_memory(source, options);

  // A run that stops says why, in a diagnostic line; a clean run says nothing of the source.
  const std::size_t diagnostic_lines = count_diagnostic_lines(result.diagnostics);
  if (!result.completed) {
    require(diagnostic_lines >= 1 && result.diagnostics.ends_with(".\n"),
            "aborted run without a diagnostic");
  }
  require(diagnostic_lines >= static_cast<std::size_t>(result.error_count),
          "counted error without a diagnostic line");
  if (result.completed && result.error_count == 0)
    require(diagnostic_lines == 0, "diagnostic line in a run without errors");
  if (!with_listing) require(result.listing.empty(), "listing written without a listing");
  if (!result.completed) require(result.symbols.empty(), "symbol file of an aborted run");
  check_symbol_order(result.symbols);

  // The same source straight into a recording writer must give the same run, with a second
  // pass that parses every line again instead of writing from the first pass's record.
  RecordingWriter recorder;
  tarvik::TextSink listing;
  tarvik::TextSink diagnostics;
  tarvik::Assembly again(source, recorder, with_listing ? &listing : nullptr, diagnostics);
  again.set_diagnostic_form(tarvik::DiagnosticForm::plain, options.file_name);
  again.set_source_identity(options.source_identity);
  again.set_include_resolver(&files);
  again.set_syntax(syntax);
  again.set_statement_record(false);
  const bool completed = again.run();
  require(completed == result.completed, "second run ended differently");
  require(again.state().error_count == result.error_count, "second run counted differently");
  require(listing.text() == result.listing, "second run listed differently");
  // Only the registry's warning about the format name may stand before the run's diagnostics.
  const std::string_view first = result.diagnostics;
  require(first.ends_with(diagnostics.text()), "second run reported differently");
  const std::string_view prefix = first.substr(0, first.size() - diagnostics.text().size());
  require(
      prefix.empty() || (prefix.starts_with("warning: ") && prefix.find('\n') + 1 == prefix.size()),
      "unexpected text before the diagnostics");

  for (const auto& placed : recorder.bytes)
    require(placed.first <= 0xFFFF, "byte placed beyond 16 bits");

  // As the command line runs it: the plain form without diagnostic records, whose first pass
  // keeps no record of its tokens where the second writes from the record of statements.
  {
    RecordingWriter writer;
    tarvik::TextSink plain_listing;
    tarvik::TextSink plain_diagnostics;
    tarvik::Assembly plain(source, writer, with_listing ? &plain_listing : nullptr,
                           plain_diagnostics);
    plain.set_diagnostic_form(tarvik::DiagnosticForm::plain, options.file_name);
    plain.set_source_identity(options.source_identity);
    plain.set_include_resolver(&files);
    plain.set_syntax(syntax);
    require(plain.run() == completed, "command-line run ended differently");
    require(plain.state().error_count == again.state().error_count,
            "command-line run counted differently");
    require(writer.bytes == recorder.bytes, "command-line run wrote other bytes");
    require(plain_listing.text() == listing.text(), "command-line run listed differently");
    require(plain_diagnostics.text() == diagnostics.text(),
            "command-line run reported differently");
  }

  // A run that goes on after its errors, without warnings, writes from the record as well:
  // with and without it, the same bytes at the same addresses, rows, diagnostics and records.
  // The record is of the default syntax only.
  if (!intel) {
    struct GoingOn {
      RecordingWriter writer;
      tarvik::TextSink listing;
      tarvik::TextSink diagnostics;
      std::vector<tarvik::DiagnosticRecord> records;
      bool completed = false;
      int errors = 0;
    };
    std::array<GoingOn, 2> going_on;
    for (std::size_t use_record = 0; use_record < 2; ++use_record) {
      GoingOn& run = going_on[use_record];
      tarvik::Assembly assembly(source, run.writer, with_listing ? &run.listing : nullptr,
                                run.diagnostics);
      assembly.set_diagnostic_form(tarvik::DiagnosticForm::gnu, options.file_name);
      assembly.set_source_identity(options.source_identity);
      assembly.set_include_resolver(&files);
      assembly.set_syntax(syntax);
      assembly.set_keep_going(true);
      assembly.record_diagnostics(run.records);
      assembly.set_statement_record(use_record == 1);
      run.completed = assembly.run();
      run.errors = assembly.state().error_count;
    }
    const GoingOn& parsed = going_on[0];
    const GoingOn& recorded = going_on[1];
    require(recorded.completed == parsed.completed && recorded.errors == parsed.errors,
            "record: another outcome");
    require(recorded.writer.bytes == parsed.writer.bytes, "record: other bytes");
    require(recorded.listing.text() == parsed.listing.text(), "record: other rows");
    require(recorded.diagnostics.text() == parsed.diagnostics.text(), "record: other diagnostics");
    require(recorded.records.size() == parsed.records.size(), "record: other records");
    for (std::size_t i = 0; i < parsed.records.size(); ++i) {
      const tarvik::DiagnosticRecord& a = recorded.records[i];
      const tarvik::DiagnosticRecord& b = parsed.records[i];
      require(a.line == b.line && a.column == b.column && a.end_column == b.end_column &&
                  a.message == b.message && a.hint == b.hint && a.file == b.file,
              "record: another diagnostic record");
    }
  }

  tarvik::TextSink registry_messages;
  const bool hex_row = tarvik::select_output_format(format, registry_messages) == 0;
  if (hex_row) require(decode_intel_hex(result.object) == recorder.bytes, "hex object lost bytes");

  // The editor form goes on after errors and adds warnings, but the run's outcome and its
  // first error are those of the plain form.
  options.diagnostic_form = tarvik::DiagnosticForm::gnu;
  const tarvik::AssembleResult editor = tarvik::assemble_in_memory(source, options);
  require(editor.completed == result.completed, "editor form ended differently");
  require(editor.exit_status == result.exit_status, "editor form gave another status");
  require(editor.object == result.object, "editor form wrote another object");
  require(editor.listing == result.listing, "editor form listed differently");
  require(editor.symbols == result.symbols, "editor form wrote other symbols");
  require(editor.error_count >= result.error_count, "editor form counted fewer errors");
  const auto first_error = [](const tarvik::AssembleResult& run) {
    for (const tarvik::DiagnosticRecord& record : run.records) {
      if (record.severity != tarvik::Severity::warning) return &record;
    }
    return static_cast<const tarvik::DiagnosticRecord*>(nullptr);
  };
  const tarvik::DiagnosticRecord* plain_first = first_error(result);
  const tarvik::DiagnosticRecord* editor_first = first_error(editor);
  require((plain_first == nullptr) == (editor_first == nullptr), "editor form found other errors");
  if (plain_first != nullptr) {
    require(plain_first->line == editor_first->line && plain_first->file == editor_first->file &&
                plain_first->message == editor_first->message,
            "editor form began with another error");
  }
  return 0;
}
