#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "base/text_sink.h"
#include "driver/assembler_run.h"
#include "driver/command_line.h"
#include "driver/descriptor.h"
#include "driver/file_includes.h"
#include "driver/whole_file.h"
#include "output/format_registry.h"
#include "output/object_writer.h"

#ifndef TARVIK_CONTACT_PRIMARY
#define TARVIK_CONTACT_PRIMARY "maintainer@example.invalid"
#endif
#ifndef TARVIK_CONTACT_SECONDARY
#define TARVIK_CONTACT_SECONDARY "bugs@example.invalid"
#endif
// The version is set once, in the project() of CMakeLists.txt.
#ifndef TARVIK_VERSION
#error "TARVIK_VERSION must be defined by the build"
#endif

namespace tarvik {
namespace {

constexpr std::string_view out_of_memory_message = "Cannot allocate memory.\n";

/// The bytes of the source file, read once; both passes scan them.
struct SourceText {
  FileBytes file;
  FileIdentity identity;  ///< Recognises an .include of the source itself.
  std::string_view text() const { return file.text(); }
};

/// Reads the whole file in one go. A directory, or any read error, counts as a file that
/// cannot be opened.
bool read_source(const std::string& name, SourceText& source) {
  const Descriptor file(open(name.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd() < 0) return false;
  struct stat info {};
  std::size_t size_hint = 0;
  if (fstat(file.fd(), &info) == 0) {
    source.identity = {static_cast<std::uint64_t>(info.st_dev),
                       static_cast<std::uint64_t>(info.st_ino)};
    // A pipe or a device has no size to start from.
    if (S_ISREG(info.st_mode) && info.st_size > 0)
      size_hint = static_cast<std::size_t>(info.st_size);
  }
  return read_whole_file(file.fd(), size_hint, source.file);
}

/// Writes `message` with the first "%s" replaced by `name`; a name is never a format.
void write_with_name(TextSink& err, std::string_view message, std::string_view name) {
  const std::size_t at = message.find("%s");
  if (at == std::string_view::npos) {
    err.write(message);
  } else {
    err.write(message.substr(0, at));
    err.write(name);
    err.write(message.substr(at + 2));
  }
  err.flush();
}

void report(TextSink& err, std::string_view message) {
  err.write(message);
  err.flush();
}

/// Removes a file that a failed run made, or the link that led to it; never what else a name
/// on the command line can denote (`-o /dev/null` run as root must leave the device).
void remove_output(const std::string& name) {
  struct stat status {};
  if (lstat(name.c_str(), &status) == 0 && (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode))) {
    std::remove(name.c_str());
  }
}

void write_stdout(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void write_banner() {
  constexpr std::string_view lead = "Please report problems to: ";
  write_stdout("TARVIK - UNIX platform 8051 family assembler.\n");
  write_stdout("Initial 32-bit compile for Windows95 and NT, 7-Jul-96.\n");
  write_stdout(lead);
  write_stdout(TARVIK_CONTACT_PRIMARY " or\n");
  write_stdout(std::string(lead.size(), ' '));
  write_stdout(TARVIK_CONTACT_SECONDARY "\n\n");
}

/// One invocation of the assembler, from the command line to the exit status.
int run_command(int argc, const char* const* argv) {
  TextSink err(stderr, false);
  const CommandLine line = parse_command_line(argc, argv);
  const std::string_view program = argc > 0 && argv[0] != nullptr ? argv[0] : "tarvik";
  if (line.error == CommandLineError::none && line.request != CommandLineRequest::assemble) {
    TextSink out(stdout, false);
    if (line.request == CommandLineRequest::help) {
      write_help(out, program);
    } else {
      out.write("tarvik " TARVIK_VERSION "\n");
    }
    return out.close() ? 0 : 1;
  }
  switch (line.error) {
    case CommandLineError::none:
      break;
    case CommandLineError::no_arguments:
      err.write("Usage: ");
      err.write(program);
      err.write(" [-Ffmt] [-Aarg] infile.asm\n");
      print_format_names(err);
      err.flush();
      return 1;
    case CommandLineError::bad_flag:
      report(err, "Duplicate or unknown flag.\n");
      return 1;
    case CommandLineError::missing_input:
      report(err, "Missing input file.\n");
      return 1;
    case CommandLineError::bad_definition:
      write_with_name(err, "Invalid definition: -D %s\n", line.refused);
      return 1;
  }

  FileNames names = file_names_of(line);
  SourceText source;
  if (!read_source(names.input_file_name, source)) {
    // A source named in another way (prog.a51, main.S) is read as given when the name with
    // .asm added names no file; the other files keep the names the rule gives them.
    const bool as_given =
        names.input_file_name != line.source_argument && read_source(line.source_argument, source);
    if (!as_given) {
      write_with_name(err, "Cannot open input file: %s\n", names.input_file_name);
      return 1;
    }
    names.input_file_name = line.source_argument;
  }
  // Writing the object over the source would lose the program.
  if (!line.cgi_mode && names.object_file_name == names.input_file_name) {
    write_with_name(err, "Object file would replace the source: %s\n", names.object_file_name);
    return 1;
  }

  // Until the object file exists every failure simply ends the run: files made so far stay.
  std::optional<TextSink> listing;
  if (line.listing_enabled) {
    std::FILE* file = std::fopen(names.listing_file_name.c_str(), "w");
    if (file == nullptr) {
      write_with_name(err, "Cannot open file: %s for writting.\n", names.listing_file_name);
      return 1;
    }
    listing.emplace(file, true);
  }
  // The symbol file is made now, so that a name that cannot be created stops the run before
  // it starts; it is filled only when the run completes. In -cgi mode there is none: the
  // program's files stay on the server.
  std::optional<TextSink> symbols;
  const bool with_symbols = line.symbol_file && !line.cgi_mode;
  if (with_symbols) {
    std::FILE* file = std::fopen(names.symbol_file_name.c_str(), "w");
    if (file == nullptr) {
      write_with_name(err, "Cannot open file: %s for writting.\n", names.symbol_file_name);
      return 1;
    }
    symbols.emplace(file, true);
  }

  if (line.cgi_mode) names.object_file_name = "stdout";
  RunOptions options;
  options.format_name = line.format_name;
  options.format_argument = line.format_argument;
  options.diagnostic_form = line.diagnostic_form;
  options.file_name = names.input_file_name;
  options.source_identity = source.identity;
  options.syntax = line.syntax;
  // A -cgi run assembles a web user's text, which must not read the server's files.
  const FileIncludes file_includes;
  if (!line.cgi_mode) options.includes = &file_includes;
  // Without a choice on the command line, the editor form reports every error of the run and
  // the warnings.
  options.warnings = line.warnings;
  options.definitions = line.definitions;
  const OutputFormat& format = choose_output_format(line.format_name, err, nullptr, {});
  err.flush();
  const bool object_is_stdout = format.stdout_capable && names.object_file_name == "stdout";
  std::FILE* object_file =
      object_is_stdout ? stdout : std::fopen(names.object_file_name.c_str(), "w");
  if (object_file == nullptr) {
    write_with_name(err, format.open_failure, names.object_file_name);
    return 1;
  }
  // The writer closes its stream at the end, the standard output stream included.
  TextSink object(object_file, true);
  std::unique_ptr<ObjectWriter> writer = format.create();
  const bool cgi_mode = line.cgi_mode;
  const bool quiet = line.quiet;
  const auto announce_pass = [cgi_mode, quiet](int pass) {
    if (quiet) return;
    if (pass == 1) write_banner();
    if (!cgi_mode) write_stdout(pass == 1 ? "Begin Pass #1\n" : "Begin Pass #2\n");
    // The object text may follow on the same stream in -cgi mode.
    std::fflush(stdout);
  };
  const RunSinks sinks{object, err, listing ? &*listing : nullptr, symbols ? &*symbols : nullptr,
                       nullptr};
  RunOutcome outcome;
  try {
    outcome = run_assembler(source.text(), options, *writer, sinks, announce_pass);
  } catch (const std::bad_alloc&) {
    report(err, out_of_memory_message);
    writer->close();
  }
  const bool completed = outcome.completed;

  const bool object_written = object.close();
  const bool listing_written = listing ? listing->close() : true;
  const bool symbols_written = symbols ? symbols->close() : true;
  if (!object_written) write_with_name(err, "Error writing %s\n", names.object_file_name);
  if (!listing_written) write_with_name(err, "Error writing %s\n", names.listing_file_name);
  if (!symbols_written) write_with_name(err, "Error writing %s\n", names.symbol_file_name);

  // In -cgi mode the source is the file that goes, on success and on abort alike; the object
  // stays. Otherwise an aborted run, or one whose files were not fully written, leaves no
  // object file behind.
  const bool write_failed = !object_written || !listing_written || !symbols_written;
  const bool delete_object = !object_is_stdout && (write_failed || (!completed && !cgi_mode));
  if (delete_object) remove_output(names.object_file_name);
  // The symbol file of a run that did not complete would describe no object.
  if (symbols && !completed) remove_output(names.symbol_file_name);
  if (cgi_mode) std::remove(names.input_file_name.c_str());

  const bool clean = completed && outcome.error_count == 0 && !write_failed;
  return clean ? 0 : 1;
}

}  // namespace
}  // namespace tarvik

int main(int argc, char** argv) {
  // A standard stream that the caller closed would hand its descriptor to the first file
  // opened here, and the banner or the diagnostics would land in the listing.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && open("/dev/null", O_RDWR) != fd) return 1;
  }
  try {
    return tarvik::run_command(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fwrite(tarvik::out_of_memory_message.data(), 1, tarvik::out_of_memory_message.size(),
                stderr);
    return 1;
  }
}
