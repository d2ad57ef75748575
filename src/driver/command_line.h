#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

/// What went wrong while reading the options; each ends the run with exit status 1.
enum class CommandLineError {
  none,
  no_arguments,   ///< Nothing after the invocation name: the usage text.
  bad_flag,       ///< "Duplicate or unknown flag."
  missing_input,  ///< Only options: "Missing input file."
};

/// The options and the source argument of one invocation.
struct CommandLine {
  std::optional<std::string> format_name;      ///< The text after -F, possibly empty.
  std::optional<std::string> format_argument;  ///< The text after -A, possibly empty.
  bool cgi_mode = false;
  bool listing_enabled = false;  ///< Written in every run except in -cgi mode.
  std::string source_argument;
  CommandLineError error = CommandLineError::none;
};

/// Reads the options in the order -l, -F, -A, -cgi; the first argument that does not begin
/// with '-' is the source, and anything after it is ignored.
CommandLine parse_command_line(int argc, const char* const* argv);

/// Whether `text` ends in `suffix`, each character folded to lower case before comparing.
bool has_suffix_nocase(std::string_view text, std::string_view suffix);

/// The names the run opens and creates, derived from the source argument.
struct FileNames {
  std::string input_file_name;
  std::string base_name;
  std::string listing_file_name;
  std::string object_file_name;
};

/// "prog.asm" (any case of the suffix) is read as is; any other argument gains ".asm". The
/// listing and object names append ".lst" and ".obj" to the base name, always in lower case.
FileNames derive_file_names(std::string_view source_argument);

}  // namespace tarvik
