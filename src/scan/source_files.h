#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_state.h"

namespace tarvik {

class Diagnostics;

/// Which file a name leads to: two names of one file have the same identity (on a file
/// system, the device and the inode).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

/// One file of the program: the main source or a file that .include names.
struct SourceFile {
  /// The name as diagnostics and the symbol file show it: for an included file the name it was
  /// read under (its directive's name, led by the including file's directory when relative).
  std::string name;
  std::string text;  ///< An included file's bytes; the main source is held by the caller.
  FileIdentity identity;
};

/// Reads the files that .include names. The assembler asks for each file once, in the first
/// pass; the second pass reads the same text again from memory (a run that goes on after the
/// errors of its first pass asks again in the second).
class IncludeResolver {
 public:
  virtual ~IncludeResolver() = default;
  /// Reads the file `path` into `file.text` and sets `file.identity`. Returns an empty text on
  /// success, otherwise the message of the fatal diagnostic, such as
  /// "Cannot open include file: defs.inc".
  virtual std::string read(const std::string& path, SourceFile& file) const = 0;
};

/// An include file system held in memory, for tests, the fuzz target and callers that supply
/// their own files. Each name is one file; names are compared exactly.
class MemoryIncludes : public IncludeResolver {
 public:
  void add(std::string name, std::string text);
  /// The identity that a file `name` has, for a main source that stands in this file system.
  FileIdentity identity(const std::string& name) const;
  std::string read(const std::string& path, SourceFile& file) const override;

 private:
  struct Entry {
    std::string text;
    std::uint64_t inode;
  };
  std::map<std::string, Entry, std::less<>> files_;
};

/// The files of one run: the main source, every file that .include has read, and the chain of
/// files open at this moment (each included by the one before it).
class SourceFiles {
 public:
  static constexpr std::size_t max_include_depth = 16;
  /// File numbers are kept in 16 bits with each symbol (the file that defined it).
  static constexpr std::size_t max_files = 65536;

  /// `resolver` may be null: then every .include is refused, as for a source that came from
  /// a web request, whose user must not read the server's files.
  SourceFiles(std::string main_name, FileIdentity main_identity, const IncludeResolver* resolver);

  /// Opens the file that an .include in the current file names, reading it in the first pass
  /// and taking again, in the second, the file that the same directive read then; it becomes
  /// the current file. Fatal when it cannot be read, is nested too deeply or is already open.
  const SourceFile& enter(std::string_view name, Pass pass, Diagnostics& diag);
  /// The same, but a file that cannot be read is no fatal error: it gives nullptr, and the
  /// second pass gives nullptr at the same directive (the caller has another way to go).
  const SourceFile* try_enter(std::string_view name, Pass pass, Diagnostics& diag);
  /// Closes the current included file; the one that included it is current again.
  void leave();
  /// Starts the second pass: the chain holds the main source alone.
  void rewind();
  /// Makes the second pass find its files again instead of taking the first pass's order,
  /// which a first pass that skipped lines left incomplete.
  void find_afresh() { replayed_ = entered_.size(); }

  /// How many included files are open: 0 in the main source.
  std::size_t depth() const { return open_.size() - 1; }
  /// Number of the current file: 0 for the main source, then in the order first read.
  std::uint16_t current() const { return open_.back(); }
  const SourceFile& file(std::uint16_t number) const { return *files_[number]; }
  std::size_t size() const { return files_.size(); }

  /// `name` read from the file `includer`: an absolute name as it stands, a relative one led
  /// by the directory part of the includer's name.
  static std::string resolve(std::string_view includer, std::string_view name);

 private:
  const IncludeResolver* resolver_;
  std::vector<std::unique_ptr<SourceFile>> files_;
  std::vector<std::uint16_t> open_;
  /// Included files by name, to find a file that is included again.
  std::map<std::string, std::uint16_t, std::less<>> by_name_;
  /// The file each .include of the first pass entered, in order, and how many of them the
  /// second pass has entered again.
  std::vector<std::uint16_t> entered_;
  std::size_t replayed_ = 0;
};

}  // namespace tarvik
