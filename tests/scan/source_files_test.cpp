/*
 * Checks how an include's name becomes a path, how the text of files carries over from the define
 * pass to the emit pass, and which includes end the run. The tests drive SourceFiles against an
 * in-memory store, so no disk is touched. A define pass reads as files are entered, rewind() goes
 * back to the start, and the emit pass then enters the same names in the same order. Each
 * successful enter is paired with leave, except where a test wants a file to be still open.
 */
#include "scan/source_files.h"

#include <gtest/gtest.h>

#include <string>

#include "base/diagnostics.h"
#include "base/text_sink.h"

namespace tarvik {
namespace {

TEST(SourceFiles, RelativeNamesAreTakenFromTheIncludersDirectory) {
  struct Row {
    const char* includer;
    const char* name;
    const char* path;
  };
  const Row rows[] = {
      {"prog.asm", "defs.inc", "defs.inc"},
      {"src/prog.asm", "defs.inc", "src/defs.inc"},
      {"src/lib/a.inc", "../b.inc", "src/lib/../b.inc"},
      {"/abs/prog.asm", "sub/x.inc", "/abs/sub/x.inc"},
      {"src/prog.asm", "/usr/share/x.inc", "/usr/share/x.inc"},
      {"", "a", "a"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(SourceFiles::resolve(row.includer, row.name), row.path) << row.includer;
  }
}

/// Counts the reads, to show that the second pass reads nothing.
class CountingIncludes : public MemoryIncludes {
 public:
  std::string read(const std::string& path, SourceFile& file) const override {
    ++reads;
    return MemoryIncludes::read(path, file);
  }
  mutable int reads = 0;
};

// The diagnostics are built from the state and the sink, so both must be declared before them:
// members are initialized in declaration order.
struct Scope {
  RunState state;
  TextSink err;
  Diagnostics diag{state, err};
};

TEST(SourceFiles, TheSecondPassEntersWhatTheFirstReadWithoutReading) {
  CountingIncludes includes;
  includes.add("a", "first text");
  SourceFiles files("main", {}, &includes);
  Scope run;
  const SourceFile& first = files.enter("a", Pass::define, run.diag);
  EXPECT_EQ(files.depth(), 1u);
  files.leave();
  // The same file again under the same name is the same file, read once more.
  EXPECT_EQ(&files.enter("a", Pass::define, run.diag), &first);
  files.leave();
  EXPECT_EQ(includes.reads, 2);

  // The store now differs from what was read, so an emit pass that read again would show the new
  // text.
  includes.add("a", "changed meanwhile");
  files.rewind();
  EXPECT_EQ(files.enter("a", Pass::emit, run.diag).text, "first text");
  files.leave();
  EXPECT_EQ(files.enter("a", Pass::emit, run.diag).text, "first text");
  EXPECT_EQ(includes.reads, 2);
  // Two entries of "a" count as one file; the other one is "main".
  EXPECT_EQ(files.size(), 2u);
}

TEST(SourceFiles, RefusalsAreFatal) {
  MemoryIncludes includes;
  includes.add("main", "");
  includes.add("loop", "");
  struct Row {
    const IncludeResolver* resolver;
    const char* name;
    int nested;  // how often `name` is entered before the one that fails
    const char* message;
  };
  const Row rows[] = {
      {nullptr, "a", 0, "line: 1, Cannot include a: this run reads no files.\n"},
      {&includes, "nothing", 0, "line: 1, Cannot open include file: nothing.\n"},
      {&includes, "main", 0, "line: 1, Include file includes itself: main.\n"},
      {&includes, "loop", 1, "line: 1, Include file includes itself: loop.\n"},
  };
  for (const Row& row : rows) {
    SourceFiles files("main", includes.identity("main"), row.resolver);
    Scope run;
    // These entries are not left, so for "loop" the failing call finds the file still open. "main"
    // needs none, since its identity went to the constructor.
    for (int i = 0; i < row.nested; ++i) files.enter(row.name, Pass::define, run.diag);
    EXPECT_THROW(files.enter(row.name, Pass::define, run.diag), FatalError);
    EXPECT_EQ(run.err.text(), row.message);
  }
}

}  // namespace
}  // namespace tarvik
