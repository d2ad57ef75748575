/*
 * Turns the invocation's arguments into a CommandLine, derives the run's file names from it and
 * writes the help text. Parsing prints nothing: the first problem is stored in the error field and
 * ends the reading, so a caller checks error and request before using the rest. The file names
 * follow from the source argument alone, except that -o replaces the object's name.
 */
#include "driver/command_line.h"

#include "base/source_chars.h"
#include "base/text_sink.h"
#include "output/format_registry.h"

namespace tarvik {

namespace {

constexpr std::string_view source_suffix = ".asm";

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine line;
  if (argc < 2) {
    line.error = CommandLineError::no_arguments;
    return line;
  }
  int index = 1;
  for (; index < argc; ++index) {
    const std::string_view argument = argv[index];
    // An empty argument also ends the options and becomes the source argument. A lone "-" does
    // not: its option letter is the null character, which no test accepts, so it is a bad flag.
    if (argument.empty() || argument[0] != '-') break;
    // The tests run in this order, so "-lF" is -l and "-Acgi" is a format argument.
    const char option = argument.size() > 1 ? argument[1] : '\0';
    if (option == 'l') {
      line.listing_enabled = true;
    } else if (option == 'F' && !line.format_name) {
      // The optional is set even when no text follows the letter, so a bare -F counts as given. A
      // second -F then fails this branch's condition, matches no later one and ends as bad_flag.
      line.format_name = std::string(argument.substr(2));
    } else if (option == 'A' && !line.format_argument) {
      line.format_argument = std::string(argument.substr(2));
    } else if (argument == "-cgi") {
      line.cgi_mode = true;
    } else if (argument == "--help") {
      // Whole words only, tested after the letters above: "--helpx" stays unknown.
      line.request = CommandLineRequest::help;
      // Later arguments are not looked at, so no source is needed; a bad flag standing earlier has
      // already returned its error.
      return line;
    } else if (argument == "--version") {
      line.request = CommandLineRequest::version;
      return line;
    } else if (argument == "-fdiagnostics=gnu") {
      line.diagnostic_form = DiagnosticForm::gnu;
    } else if (argument == "-fdiagnostics=plain") {
      line.diagnostic_form = DiagnosticForm::plain;
    } else if (argument == "-fsyntax=intel") {
      line.syntax = Syntax::intel;
    } else if (argument == "-fsyntax=default") {
      line.syntax = Syntax::standard;
    } else if (option == 's') {
      // Like -l, recognised by its letter alone.
      line.symbol_file = true;
    } else if (option == 'o' || option == 'D') {
      // The value is the rest of the argument, or the next argument: "-o x.hex", "-DXTAL=5".
      std::string_view value = argument.substr(2);
      // With "-o x.hex prog.asm" the value is empty at index 1, so index moves to 2 for x.hex and
      // the loop goes on at 3, the source. The next argument is taken whatever it begins with: "-o
      // -q" names the object "-q".
      if (value.empty()) {
        if (index + 1 >= argc) {
          line.error = CommandLineError::bad_flag;
          return line;
        }
        value = argv[++index];
      }
      if (option == 'o') {
        // A second -o is refused, and so is an empty name, which can still arrive as an empty next
        // argument. Repeated -D options are collected in order instead.
        if (line.object_file || value.empty()) {
          line.error = CommandLineError::bad_flag;
          return line;
        }
        line.object_file = std::string(value);
      } else if (std::optional<SymbolDefinition> definition = parse_symbol_definition(value)) {
        line.definitions.push_back(std::move(*definition));
      } else {
        line.error = CommandLineError::bad_definition;
        // Keeps the text without its -D, so that the message can name what was refused.
        line.refused = std::string(value);
        return line;
      }
    } else if (option == 'q') {
      line.quiet = true;
    } else if (argument == "-Werror") {
      // Must be tested before the letter W, which would take "-Werror" as plain -W. Each of the
      // three warning options overwrites the mode, so the last one given wins.
      line.warnings = WarningMode::errors;
    } else if (option == 'W') {
      // Like -l and -s, recognised by its letter alone.
      line.warnings = WarningMode::on;
    } else if (option == 'w') {
      line.warnings = WarningMode::off;
    } else {
      line.error = CommandLineError::bad_flag;
      return line;
    }
  }
  // -l only confirms what is already the rule: a listing in every mode but -cgi.
  line.listing_enabled = !line.cgi_mode;
  // The loop ran out of arguments without meeting a source. If it stopped early, index still
  // points at the argument that stopped it.
  if (index >= argc) {
    line.error = CommandLineError::missing_input;
    return line;
  }
  line.source_argument = argv[index];
  return line;
}

bool has_suffix_nocase(std::string_view text, std::string_view suffix) {
  // Without this check the unsigned subtraction below would wrap for a text shorter than the
  // suffix, and substr would throw.
  if (text.size() < suffix.size()) return false;
  const std::string_view tail = text.substr(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (to_lower_ascii(tail[i]) != to_lower_ascii(suffix[i])) return false;
  }
  return true;
}

// "Prog.ASM" is read under that name and gives the base "Prog" and the listing "Prog.lst";
// "prog.a51" is read as "prog.a51.asm" and gives "prog.a51.lst".
FileNames derive_file_names(std::string_view source_argument) {
  FileNames names;
  if (has_suffix_nocase(source_argument, source_suffix)) {
    names.input_file_name = std::string(source_argument);
    // The 4 is the length of source_suffix and must change with it.
    names.base_name = std::string(source_argument.substr(0, source_argument.size() - 4));
  } else {
    names.base_name = std::string(source_argument);
    names.input_file_name = names.base_name + std::string(source_suffix);
  }
  names.listing_file_name = names.base_name + ".lst";
  names.object_file_name = names.base_name + ".obj";
  names.symbol_file_name = names.base_name + ".sym";
  return names;
}

FileNames file_names_of(const CommandLine& line) {
  FileNames names = derive_file_names(line.source_argument);
  if (line.object_file) names.object_file_name = *line.object_file;
  return names;
}

void write_help(TextSink& out, std::string_view program) {
  out.write("Usage: ");
  out.write(program);
  out.write(" [options] infile[.asm]\n");
  out.write(
      "  -l                   accepted for compatibility: a listing is written anyway\n"
      "  -Ffmt                write the object in format fmt (hex when absent)\n"
      "  -Aarg                format argument: the address offset of tdr and the S-records\n"
      "  -cgi                 Intel HEX to the standard output, no listing; deletes the source\n"
      "  -fdiagnostics=gnu    diagnostics as FILE:LINE:COLUMN: error: MESSAGE and a caret,\n"
      "                       every error of the run, and the warnings\n"
      "  -fdiagnostics=plain  diagnostics as line: N, message. (the default)\n"
      "  -s                   also write the symbol file infile.sym\n"
      "  -o FILE              name the object file FILE (listing and symbol file keep theirs)\n"
      "  -D NAME[=VALUE]      define NAME as VALUE (1 when omitted) before the first line\n"
      "  -q                   no banner and no pass lines\n"
      "  -W                   warn of lines that assemble but seldom mean what they say\n"
      "  -Werror              report those warnings as errors\n"
      "  -w                   no warnings, also in the editor form\n"
      "  -fsyntax=intel       read the Intel-style syntax (ORG, DB, EQU, $MOD52, ...)\n"
      "  -fsyntax=default     read the default syntax (.org, .db, .equ, ...)\n"
      "  --help               show this text and exit\n"
      "  --version            show the name and version and exit\n");
  // The list that the usage shows, with a blank after its colon.
  TextSink names;
  // The names go through a memory sink first, because the text has to be edited before it reaches
  // the output. The copy is needed since text() returns a const reference to the sink's own
  // buffer.
  print_format_names(names);
  std::string list = names.text();
  const std::size_t colon = list.find(':');
  // Only the first colon gains a blank; a list without one is written unchanged.
  if (colon != std::string::npos) list.insert(colon + 1, " ");
  out.write(list);
}

}  // namespace tarvik
