#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "assemble/symbol_definitions.h"
#include "assemble/warnings.h"
#include "base/diagnostics.h"

namespace tarvik {

class TextSink;

/// What went wrong while reading the options; each ends the run with exit status 1.
enum class CommandLineError {
  none,
  no_arguments,    ///< Nothing after the invocation name: the usage text.
  bad_flag,        ///< "Duplicate or unknown flag."
  missing_input,   ///< Only options: "Missing input file."
  bad_definition,  ///< A -D whose text is no NAME or NAME=NUMBER.
};

/// What the invocation asks for besides assembling; either ends the run with exit status 0.
enum class CommandLineRequest {
  assemble,
  help,     ///< --help: the usage, one line per option, the format names.
  version,  ///< --version: the name and the version.
};

/// The options and the source argument of one invocation.
struct CommandLine {
  std::optional<std::string> format_name;      ///< The text after -F, possibly empty.
  std::optional<std::string> format_argument;  ///< The text after -A, possibly empty.
  bool cgi_mode = false;
  bool listing_enabled = false;  ///< Written in every run except in -cgi mode.
  DiagnosticForm diagnostic_form = DiagnosticForm::plain;  ///< -fdiagnostics=gnu or =plain.
  bool symbol_file = false;                ///< -s: the symbol file, written except in -cgi mode.
  Syntax syntax = Syntax::standard;        ///< -fsyntax=intel or =default.
  std::optional<std::string> object_file;  ///< -o FILE: the object's name.
  SymbolDefinitions definitions;           ///< Each -D, in order.
  bool quiet = false;                      ///< -q: no banner, no pass lines.
  /// -W, -Werror, -w (the last counts); without any the editor form turns the warnings on.
  std::optional<WarningMode> warnings;
  std::string refused;  ///< The argument that a bad_definition names.
  std::string source_argument;
  CommandLineError error = CommandLineError::none;
  CommandLineRequest request = CommandLineRequest::assemble;
};

/// Reads the options in the order -l, -F, -A, -cgi, then the whole words --help, --version
/// and -fdiagnostics=FORM, then -s, -o, -D, -q, the whole word -Werror, -W and -w; the first
/// argument that does not begin with '-' is the source, and anything after it is ignored.
/// --help and --version end the reading where they stand. -o and -D take the rest of their
/// argument, or the next argument when nothing follows the letter.
CommandLine parse_command_line(int argc, const char* const* argv);

/// The text of --help: the usage line with `program`, one line per option, the format names.
void write_help(TextSink& out, std::string_view program);

/// Whether `text` ends in `suffix`, each character folded to lower case before comparing.
bool has_suffix_nocase(std::string_view text, std::string_view suffix);

/// The names the run opens and creates, derived from the source argument.
struct FileNames {
  std::string input_file_name;
  std::string base_name;
  std::string listing_file_name;
  std::string object_file_name;
  std::string symbol_file_name;
};

/// "prog.asm" (any case of the suffix) is read as is; any other argument gains ".asm". The
/// listing, object and symbol file names append ".lst", ".obj" and ".sym" to the base name,
/// always in lower case.
FileNames derive_file_names(std::string_view source_argument);

/// The names of `line`'s run: those of its source argument, the object's replaced by -o.
FileNames file_names_of(const CommandLine& line);

}  // namespace tarvik
