// End-to-end tests of the tarvik command line: each runs the real binary in a fresh directory
// and checks standard output, standard error, the exit status and every file left behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "driver/process.h"

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

using tarvik::test::read_file;
using RunResult = tarvik::test::ProcessResult;

// Each test plants source files with write(), starts the assembler through run(), and compares the
// returned status and streams, and often the files() map, with literal text. Since files() takes
// in the whole top level of the working directory, a stray or missing output fails a comparison as
// surely as wrong contents do. after_banner() strips the variable heading first, so that the rest
// of standard output can be compared exactly. Table-driven tests run all their cases in one
// directory, so a case that could see an earlier case's leftovers must clear or rewrite them
// before its run.
constexpr const char* banner_head =
    "TARVIK - UNIX platform 8051 family assembler.\n"
    "Initial 32-bit compile for Windows95 and NT, 7-Jul-96.\n"
    "Please report problems to: ";

/// Checks the banner (its contact addresses are a build setting, so only their layout is
/// fixed) and returns what follows its blank line; on a malformed banner, the whole text.
std::string after_banner(const std::string& out) {
  const std::string head = banner_head;
  // If the output is shorter than the head, compare() gives a nonzero result instead of throwing,
  // so empty output also ends in the failure below.
  if (out.compare(0, head.size(), head) != 0) {
    // The ASSERT macros work only in functions returning void, so the failure is recorded here and
    // the function returns by hand.
    ADD_FAILURE() << "no banner at the start of:\n" << out;
    return out;
  }
  // The head stops in the middle of the third line, so the first newline after it ends that line.
  const std::size_t line3_end = out.find('\n', head.size());
  // A missing third line end is passed on as npos. Adding 1 to npos would wrap to 0, and the
  // search would then find the first newline of the whole text.
  const std::size_t line4_end =
      line3_end == std::string::npos ? line3_end : out.find('\n', line3_end + 1);
  // The size test comes before the indexing. It also guarantees that line4_end + 2 is at most
  // out.size(), so the last substr() is in range even when nothing follows the banner.
  if (line4_end == std::string::npos || line4_end + 1 >= out.size() || out[line4_end + 1] != '\n') {
    ADD_FAILURE() << "banner not ended by a blank line:\n" << out;
    return out;
  }
  const std::string primary_line = out.substr(head.size(), line3_end - head.size());
  const std::string secondary_line = out.substr(line3_end + 1, line4_end - line3_end - 1);
  EXPECT_GT(primary_line.size(), 3u);
  EXPECT_EQ(primary_line.substr(primary_line.size() - 3), " or");
  // The second address lines up under the first.
  const std::string indent(27, ' ');
  // 27 is the length of "Please report problems to: ", the part of the third line that stands
  // before its address.
  EXPECT_EQ(secondary_line.substr(0, 27), indent);
  EXPECT_GT(secondary_line.size(), 27u);
  // Together with the indent check this asks for exactly 27 spaces: one more would put a space at
  // index 27.
  EXPECT_NE(secondary_line[27], ' ');
  // The 2 skips the newline that ends the fourth line and the one that makes up the blank line.
  return out.substr(line4_end + 2);
}

/// A fresh working directory per test; the captured streams live beside it, not in it.
class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp() overwrites the six X's in place, so the pattern has to be a modifiable string, and
    // root_ is taken from it only afterwards.
    std::string pattern = (fs::temp_directory_path() / "tarvik-driver-XXXXXX").string();
    // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test runs without its
    // directory.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    work_ = root_ / "work";
    fs::create_directory(work_);
  }
  void TearDown() override {
    std::error_code ignored;
    // Entries cannot be removed from a directory without write permission, so the owner's rights
    // are put back before remove_all(). The error_code overloads keep a failed cleanup from
    // throwing.
    fs::permissions(work_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
  }

  // Replaces a file that already exists. The name may hold subdirectories, but they must have been
  // created before. Binary mode keeps the bytes as given, which matters for the source holding a
  // NUL.
  void write(const std::string& name, const std::string& text) {
    std::ofstream(work_ / name, std::ios::binary) << text;
  }

  /// Every entry of the working directory, with the contents of the regular files; symbolic
  /// links show as "-> target" and directories as "<dir>".
  Files files() const {
    Files found;
    for (const auto& entry : fs::directory_iterator(work_)) {
      const std::string name = entry.path().filename().string();
      // Links are tested first because is_directory() follows them. A link to /dev/full would
      // otherwise reach read_file(), and reading that device never comes to an end.
      if (entry.is_symlink()) {
        found[name] = "-> " + fs::read_symlink(entry.path()).string();
      } else if (entry.is_directory()) {
        // Subdirectories are not entered, so tests that write into them read the results by path
        // instead.
        found[name] = "<dir>";
      } else {
        found[name] = read_file(entry.path());
      }
    }
    return found;
  }

  /// Runs tarvik with `args` in the working directory; `stdout_path` replaces the capture.
  RunResult run(const std::vector<std::string>& args, const std::string& stdout_path = {}) {
    std::vector<std::string> argv{TARVIK_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return tarvik::test::run_process(argv,
                                     {.dir = work_, .capture = root_, .stdout_path = stdout_path});
  }

  fs::path root_;
  // The current directory of each run, so file names in the arguments and in write() are both
  // relative to it.
  fs::path work_;
};

// One instruction, "mov a,#1", assembled at 0x2000 into 74 01.
const std::string program = "mov a,#1\n";
// An Intel HEX data record: 02 bytes at address 2000, type 00, data 74 01, then the checksum. The
// bytes before it add up to 0x97, and 0x100 - 0x97 is 0x69. The second record marks the end of the
// file.
const std::string program_hex = ":02200000740169\n:00000001FF\n";
// The end of the line is the source line itself with its newline, so a change to the program text
// must be made here too.
const std::string program_listing = "2000: 74 01        mov a,#1\n";
// A run that stops in the first pass prints only the first of these lines, so this text also shows
// how far a run got.
const std::string both_passes = "Begin Pass #1\nBegin Pass #2\n";
const std::string format_list = "\tfmt is one of:hex, tdr, byte, od, srec2, srec3, srec4.\n";

TEST_F(CommandLineTest, NoArgumentPrintsUsageAndFormatList) {
  const RunResult r = run({});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // Called without arguments, the program puts its usage on the error stream and fails, while
  // --help below uses standard output and succeeds.
  EXPECT_EQ(r.err,
            std::string("Usage: ") + TARVIK_BINARY + " [-Ffmt] [-Aarg] infile.asm\n" + format_list);
  EXPECT_TRUE(files().empty());
}

TEST_F(CommandLineTest, HelpListsEveryOptionAndTheFormatsOnStandardOutput) {
  const std::string help = std::string("Usage: ") + TARVIK_BINARY + " [options] infile[.asm]\n";
  // --help wherever it stands among the options, as long as nothing before it was refused.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"-Fod", "-cgi", "--help", "x"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    write("x.asm", program);
    const RunResult r = run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(r.out.compare(0, help.size(), help), 0) << r.out;
    for (const char* option :
         {"-l", "-Ffmt", "-Aarg", "-cgi", "-fdiagnostics=gnu", "-fdiagnostics=plain",
          "-fsyntax=intel", "-fsyntax=default", "-s", "-o FILE", "-D NAME[=VALUE]", "-q", "-W",
          "-Werror", "-w", "--help", "--version"}) {
      EXPECT_NE(r.out.find(std::string("\n  ") + option + " "), std::string::npos) << option;
    }
    // The help's own list reads "one of: hex, ..."; the usage keeps its list as it was.
    const std::string spaced_list = "\tfmt is one of: hex, tdr, byte, od, srec2, srec3, srec4.\n";
    EXPECT_EQ(r.out.substr(r.out.size() - spaced_list.size()), spaced_list);
    // Nothing is read, made or deleted.
    EXPECT_EQ(files(), (Files{{"x.asm", program}}));
  }
}

TEST_F(CommandLineTest, VersionComesFromTheBuild) {
  const RunResult r = run({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, std::string("tarvik ") + TARVIK_VERSION + "\n");
  EXPECT_TRUE(files().empty());
  // The manual page names the same version in its title line.
  const std::string page = read_file(fs::path(TARVIK_SOURCE_DIR) / "docs" / "tarvik.1");
  EXPECT_EQ(page.substr(0, page.find('\n')), std::string(".TH TARVIK 1 \"2024\" \"tarvik ") +
                                                 TARVIK_VERSION + "\" \"User Commands\"");
}

TEST_F(CommandLineTest, EditorFormNamesTheSourceFileAsOpened) {
  const std::string source = "mov a,#1\n.db 08\n";
  write("x.asm", source);
  // The default form comes first, as the reference for the last check. It gives the line number
  // but no file name or column.
  const RunResult plain = run({"x"});
  EXPECT_EQ(plain.err, "line: 2, Invalid octal digit: 8.\n");
  const RunResult gnu = run({"-fdiagnostics=gnu", "x"});
  EXPECT_EQ(gnu.status, 1);
  EXPECT_EQ(after_banner(gnu.out), "Begin Pass #1\n");
  // The argument is "x", yet the message names x.asm, the file that was opened. In ".db 08" the 8
  // is the sixth character, hence column 6 and five spaces before the caret.
  EXPECT_EQ(gnu.err,
            "x.asm:2:6: error: '8' is not an octal digit: a number that begins with 0 is "
            "octal, so leave the 0 out for decimal\n"
            ".db 08\n"
            "     ^\n");
  // The error ends the run in the first pass: the listing exists but is empty, and no object is
  // left.
  EXPECT_EQ(files(), (Files{{"x.asm", source}, {"x.lst", ""}}));
  // The last -fdiagnostics counts.
  EXPECT_EQ(run({"-fdiagnostics=gnu", "-fdiagnostics=plain", "x.asm"}).err, plain.err);
}

TEST_F(CommandLineTest, RejectedCommandLinesCreateNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"-Fhex", "-Fod", "x"}, "Duplicate or unknown flag.\n"},
      {{"-Ax", "-Ay", "x"}, "Duplicate or unknown flag.\n"},
      {{"-", "x"}, "Duplicate or unknown flag.\n"},
      {{"-cgix", "x"}, "Duplicate or unknown flag.\n"},
      {{"-cg", "x"}, "Duplicate or unknown flag.\n"},
      {{"-f", "x"}, "Duplicate or unknown flag.\n"},
      // The long options and the diagnostics option are whole words.
      {{"--helpx", "x"}, "Duplicate or unknown flag.\n"},
      {{"--", "x"}, "Duplicate or unknown flag.\n"},
      {{"--Version", "x"}, "Duplicate or unknown flag.\n"},
      {{"-fdiagnostics", "x"}, "Duplicate or unknown flag.\n"},
      {{"-fdiagnostics=json", "x"}, "Duplicate or unknown flag.\n"},
      {{"-fdiagnostics=GNU", "x"}, "Duplicate or unknown flag.\n"},
      {{"-fsyntax", "x"}, "Duplicate or unknown flag.\n"},
      {{"-fsyntax=INTEL", "x"}, "Duplicate or unknown flag.\n"},
      // What is refused before --help is refused still.
      {{"-Fhex", "-Fod", "--help"}, "Duplicate or unknown flag.\n"},
      {{"-fdiagnostics=gnu"}, "Missing input file.\n"},
      {{"-l"}, "Missing input file.\n"},
      {{"-cgi", "-Fod"}, "Missing input file.\n"},
      // -o names one object, and needs a name.
      {{"-o", "a.hex", "-ob.hex", "x"}, "Duplicate or unknown flag.\n"},
      {{"-o"}, "Duplicate or unknown flag.\n"},
      {{"-D"}, "Duplicate or unknown flag.\n"},
      {{"-o", "", "x"}, "Duplicate or unknown flag.\n"},
      {{"-o", "x.asm", "x"}, "Object file would replace the source: x.asm\n"},
      // A -D names a symbol that the source could define, with a number of the source.
      {{"-D", "", "x"}, "Invalid definition: -D \n"},
      {{"-D=5", "x"}, "Invalid definition: -D =5\n"},
      {{"-DP1=3", "x"}, "Invalid definition: -D P1=3\n"},
      {{"-Dmov", "x"}, "Invalid definition: -D mov\n"},
      {{"-D1x", "x"}, "Invalid definition: -D 1x\n"},
      {{"-Da b", "x"}, "Invalid definition: -D a b\n"},
      {{"-DX=", "x"}, "Invalid definition: -D X=\n"},
      {{"-DX=12G", "x"}, "Invalid definition: -D X=12G\n"},
      {{"-DX=08", "x"}, "Invalid definition: -D X=08\n"},
      {{"-DX=1+1", "x"}, "Invalid definition: -D X=1+1\n"},
      {{"-DX=--1", "x"}, "Invalid definition: -D X=--1\n"},
      {{"-D", std::string(130, 'n'), "x"},
       "Invalid definition: -D " + std::string(130, 'n') + "\n"},
  };
  write("x.asm", program);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const RunResult r = run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(files(), (Files{{"x.asm", program}}));
  }
}

TEST_F(CommandLineTest, AcceptedOptionsReachTheWriter) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
    std::string object;
  };
  // An unknown format name only draws a warning and falls back to hex, and "HEX" shows that names
  // are case-sensitive. With srec2, -A shifts the addresses: 100 is decimal, so 0x2000 + 0x64
  // gives the 2064 in the S1 record.
  const Case cases[] = {
      {{"x"}, "", program_hex},
      {{"-l", "-l", "x"}, "", program_hex},
      {{"-lF", "x"}, "", program_hex},             // -l, not a format name
      {{"-Acgi", "x"}, "", program_hex},           // a format argument, not -cgi
      {{"x", "-Fod", "-bogus"}, "", program_hex},  // after the source: ignored
      {{"-F", "x"}, "warning: no format \"\", using \"hex\"\n", program_hex},
      {{"-FHEX", "x"}, "warning: no format \"HEX\", using \"hex\"\n", program_hex},
      {{"-Fbyte", "x"}, "", "2000: 74\n2001: 01\n"},
      {{"-A100", "-Fsrec2", "x"}, "", "S0030000FC\nS1052064740101\nS9030000FC\n"},
      // A too-large -A saturates at INT32_MAX: 0x2000 + 0x7FFFFFFF, cut to 16 bits, is 0x1FFF.
      {{"-Fsrec2", "-A99999999999", "x"}, "", "S0030000FC\nS1051FFF740167\nS9030000FC\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // Outputs of the previous case are removed so that those found afterwards must come from this
    // run. Removing a file that does not exist is no error, which the first case relies on.
    fs::remove(work_ / "x.obj");
    fs::remove(work_ / "x.lst");
    write("x.asm", program);
    const RunResult r = run(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(after_banner(r.out), both_passes);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(files(),
              (Files{{"x.asm", program}, {"x.lst", program_listing}, {"x.obj", c.object}}));
  }
}

TEST_F(CommandLineTest, FileNamesDeriveFromTheArgument) {
  struct Case {
    std::string argument;
    std::string source;
    std::string base;
  };
  const Case cases[] = {
      {"Prog.ASM", "Prog.ASM", "Prog"},
      {"prog.asm", "prog.asm", "prog"},
      {"PROG.aSm", "PROG.aSm", "PROG"},
      {"asm", "asm.asm", "asm"},
      {".asm", ".asm", ""},
      {"prog.s", "prog.s.asm", "prog.s"},
      {"prog.asm.asm", "prog.asm.asm", "prog.asm"},
      // A source named otherwise is read as given when the name with .asm names no file; the
      // other files take their names by the same rule.
      {"prog.a51", "prog.a51", "prog.a51"},
      {"PROG.A51", "PROG.A51", "PROG.A51"},
      {"main.S", "main.S", "main.S"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    for (const auto& entry : fs::directory_iterator(work_)) fs::remove(entry.path());
    write(c.source, program);
    const RunResult r = run({c.argument});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(files(), (Files{{c.source, program},
                              {c.base + ".lst", program_listing},
                              {c.base + ".obj", program_hex}}));
  }
}

TEST_F(CommandLineTest, NameWithAsmAddedIsReadFirst) {
  write("prog.s", "nop\n");
  write("prog.s.asm", program);
  const RunResult r = run({"prog.s"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(files(), (Files{{"prog.s", "nop\n"},
                            {"prog.s.asm", program},
                            {"prog.s.lst", program_listing},
                            {"prog.s.obj", program_hex}}));
}

TEST_F(CommandLineTest, SyntaxOptionSelectsTheIntelStyleSyntax) {
  const std::string intel = "\tORG 0\n\tMOV A,#0FFH\n";
  write("p.a51", intel);
  const RunResult r = run({"-fsyntax=intel", "p.a51"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(work_ / "p.a51.obj"), ":0200000074FF8B\n:00000001FF\n");
  // The default syntax reads the same lines as errors; the last -fsyntax counts.
  const RunResult standard = run({"-fsyntax=intel", "-fsyntax=default", "p.a51"});
  EXPECT_EQ(standard.status, 1);
  EXPECT_EQ(standard.err, "line: 1, syntax error.\n");
}

TEST_F(CommandLineTest, SourceThatCannotBeReadStopsBeforeAnyFile) {
  // UNIX lets a directory be opened for reading, so this case needs the program to notice more
  // than a failed open.
  fs::create_directory(work_ / "dir.asm");
  fs::create_symlink("loop.asm", work_ / "loop.asm");  // opening it fails with ELOOP
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"nofile"}, "Cannot open input file: nofile.asm\n"},
      {{"dir.asm"}, "Cannot open input file: dir.asm\n"},
      {{"loop"}, "Cannot open input file: loop.asm\n"},
      {{"-cgi", "loop"}, "Cannot open input file: loop.asm\n"},  // nothing deleted
  };
  // Taken once, since no case may change anything. The link appears in it as "-> loop.asm", so its
  // deletion under -cgi would show.
  const Files before = files();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const RunResult r = run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(files(), before);
  }
}

TEST_F(CommandLineTest, OutputFileThatCannotBeCreatedEndsTheRunBeforeTheBanner) {
  write("x.asm", program);
  // A directory of the same name makes creation fail whatever rights the user has. Removing write
  // permission would not stop root.
  fs::create_directory(work_ / "x.lst");
  RunResult r = run({"x"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Cannot open file: x.lst for writting.\n");
  EXPECT_EQ(files(), (Files{{"x.asm", program}, {"x.lst", "<dir>"}}));

  // The listing already made stays, empty; each writer words its own message.
  fs::remove(work_ / "x.lst");
  fs::create_directory(work_ / "x.obj");
  r = run({"x"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // The messages of the listing, hex and srec3 writers differ in wording or spelling, and each is
  // compared letter for letter.
  EXPECT_EQ(r.err, "Cannot open x.obj for writting.\n");
  EXPECT_EQ(files(), (Files{{"x.asm", program}, {"x.lst", ""}, {"x.obj", "<dir>"}}));

  // The earlier listing is removed so that the empty one found below is known to be made by this
  // run.
  fs::remove(work_ / "x.lst");
  r = run({"-Fsrec3", "x"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Cannot open x.obj for writing.\n");
  EXPECT_EQ(files(), (Files{{"x.asm", program}, {"x.lst", ""}, {"x.obj", "<dir>"}}));
}

TEST_F(CommandLineTest, AbortDeletesTheObjectAndKeepsTheListing) {
  struct Case {
    const char* what;
    std::string source;
    std::string err;
    std::string pass_lines;
    std::string listing;
  };
  // Counted errors let the first pass go on, so both .flag lines are reported, but they prevent
  // the second pass and nothing is listed. 0x100 breaks two rules at once and gives two messages.
  // 0x30 lies just past 0x2F, the last bit-addressable byte of 8051 RAM. An undefined symbol is
  // found only in the second pass, after the first line has been listed, and the line behind it is
  // never reached.
  const Case cases[] = {
      {"counted errors in the first pass", ".flag k, 0x100.0\n.flag h, 0x30.0\nmov a,#1\n",
       "line: 1, Bit address exceeds 8-bits.\n"
       "line: 1, Invalid bit addressable RAM location.\n"
       "line: 2, Invalid bit addressable RAM location.\n",
       "Begin Pass #1\n", ""},
      {"fatal error in the first pass", "mov a,#1\nmov a,\n", "line: 2, syntax error.\n",
       "Begin Pass #1\n", ""},
      {"fatal error in the second pass", "mov a,#1\nljmp nowhere\nmov a,#2\n",
       "line: 2, Undefined symbol nowhere.\n", both_passes, program_listing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(work_ / "x.lst");
    write("x.asm", c.source);
    const RunResult r = run({"x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(after_banner(r.out), c.pass_lines);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(files(), (Files{{"x.asm", c.source}, {"x.lst", c.listing}}));
  }
}

TEST_F(CommandLineTest, CountedErrorInTheSecondPassKeepsFilesButFailsTheRun) {
  const std::string source = "mov a,#300\nmov a,#1\n";
  write("x.asm", source);
  const RunResult r = run({"x"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(after_banner(r.out), both_passes);
  // 300 is 0x12C. The error is counted, but the low byte 2C is still written and the next
  // instruction keeps its address, 2002.
  EXPECT_EQ(r.err, "line: 1, Expression greater than 8-bits.\n");
  EXPECT_EQ(files(), (Files{{"x.asm", source},
                            {"x.lst",
                             "2000: 74 2C        mov a,#300\n"
                             "2002: 74 01        mov a,#1\n"},
                            {"x.obj", ":04200000742C7401C7\n:00000001FF\n"}}));
}

TEST_F(CommandLineTest, CgiModeWritesHexToStdoutAndDeletesTheSource) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string source;
    int status;
    std::string after_banner;
    std::string err;
    Files left;
  };
  // In this mode the banner is followed directly by the records, without the pass lines. The .org
  // starts a new record, so the failing source gives one at 2000 and one at 2100 before the end
  // record. The source is gone from every expected result, whether the run succeeded or not.
  const Case cases[] = {
      {"success", {"-cgi", "x"}, program, 0, program_hex, "", {}},
      {"-cgi twice", {"-cgi", "-cgi", "x.asm"}, program, 0, program_hex, "", {}},
      {"fatal error in the second pass: the records so far and the end record remain",
       {"-cgi", "x"},
       "mov a,#1\n.org 2100h\nmov a,#2\nljmp nowhere\n",
       1,
       ":02200000740169\n:02210000740267\n:00000001FF\n",
       "line: 4, Undefined symbol nowhere.\n",
       {}},
      {"counted error in the first pass",
       {"-cgi", "x"},
       ".flag h, 0x30.0\n",
       1,
       ":00000001FF\n",
       "line: 1, Invalid bit addressable RAM location.\n",
       {}},
      // Only the hex writer takes "stdout" as the stream; the others make a file of that name.
      {"byte format",
       {"-cgi", "-Fbyte", "x"},
       program,
       0,
       "",
       "",
       {{"stdout", "2000: 74\n2001: 01\n"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(work_ / "stdout");
    // Written anew for each case, because the run before has deleted it.
    write("x.asm", c.source);
    const RunResult r = run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(after_banner(r.out), c.after_banner);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(files(), c.left);
  }
}

TEST_F(CommandLineTest, WriteErrorsAreReportedAndRemoveTheObject) {
  struct Case {
    bool object_full;
    bool listing_full;
    std::string err;
    Files left;
  };
  // When both writes fail, the object is reported before the listing. The last case loses its
  // object although only the listing failed. A failed listing stays, here as the link itself.
  const Case cases[] = {
      {true,
       true,
       "Error writing t.obj\nError writing t.lst\n",
       {{"t.asm", program}, {"t.lst", "-> /dev/full"}}},
      {true, false, "Error writing t.obj\n", {{"t.asm", program}, {"t.lst", program_listing}}},
      {false, true, "Error writing t.lst\n", {{"t.asm", program}, {"t.lst", "-> /dev/full"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    for (const auto& entry : fs::directory_iterator(work_)) fs::remove(entry.path());
    write("t.asm", program);
    // /dev/full can be opened, but writes to it fail for lack of space. The run therefore gets
    // through both passes and fails only in writing its output.
    if (c.object_full) fs::create_symlink("/dev/full", work_ / "t.obj");
    if (c.listing_full) fs::create_symlink("/dev/full", work_ / "t.lst");
    const RunResult r = run({"t"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(after_banner(r.out), both_passes);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(files(), c.left);
  }
}

TEST_F(CommandLineTest, CgiWriteErrorOnStdoutIsReported) {
  write("x.asm", program);
  // Standard output goes to the device and not to the capture, so neither the banner nor the
  // records can be checked here.
  const RunResult r = run({"-cgi", "x"}, "/dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error writing stdout\n");
  // The source is deleted even though its result could not be delivered.
  EXPECT_TRUE(files().empty());
}

// -s is recognised by its letter, like -l, in any place among the options; its file is the
// base name with ".sym", filled only by a run that completes.
const std::string labelled = "start: mov a,#1\n";
// Value, kind, name and the place of definition as file:line. The file is named as opened, x.asm,
// also when the argument was "x".
const std::string labelled_symbols = "2000 label start x.asm:1\n";

TEST_F(CommandLineTest, SymbolFileOptionWritesTheSymbols) {
  const std::vector<std::string> forms[] = {
      {"-s", "x"}, {"-sym", "x"}, {"-s", "-s", "-Fhex", "x"}, {"-Fhex", "-s", "x.asm"}};
  for (const std::vector<std::string>& args : forms) {
    SCOPED_TRACE(testing::PrintToString(args));
    for (const auto& entry : fs::directory_iterator(work_)) fs::remove(entry.path());
    write("x.asm", labelled);
    const RunResult r = run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The label adds no bytes, so the object equals that of the program without it.
    EXPECT_EQ(files(), (Files{{"x.asm", labelled},
                              {"x.lst", "2000: 74 01        " + labelled},
                              {"x.obj", program_hex},
                              {"x.sym", labelled_symbols}}));
  }
  // Without -s a symbol file of an earlier run is left alone.
  write("x.sym", "old\n");
  EXPECT_EQ(run({"x"}).status, 0);
  EXPECT_EQ(read_file(work_ / "x.sym"), "old\n");
}

TEST_F(CommandLineTest, SymbolFileIsLeftOnlyByARunThatCompletes) {
  struct Case {
    std::string source;
    int status;
    bool symbols_left;
  };
  // All three runs exit with 1, so the status does not tell whether there are symbols. What counts
  // is whether the second pass reached its end.
  const Case cases[] = {
      {"start: mov a,#1\n\tljmp nowhere\n", 1, false},  // fatal in the second pass
      {"start: .flag f, 30h.0\n", 1, false},            // counted in the first pass
      {"start: .db 300\n", 1, true},                    // counted in the second: completes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    for (const auto& entry : fs::directory_iterator(work_)) fs::remove(entry.path());
    write("x.asm", c.source);
    // With an old file in place, its absence shows that the run removed it, and the expected
    // contents show that the run replaced it.
    write("x.sym", "from an earlier run\n");
    const RunResult r = run({"-s", "x"});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(fs::exists(work_ / "x.sym"), c.symbols_left);
    if (c.symbols_left) {
      EXPECT_EQ(read_file(work_ / "x.sym"), labelled_symbols);
    }
  }
}

TEST_F(CommandLineTest, SymbolFileFailuresAreThoseOfTheListing) {
  write("x.asm", labelled);
  // A name that cannot be created stops the run before it starts.
  fs::create_directory(work_ / "x.sym");
  RunResult r = run({"-s", "x"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Cannot open file: x.sym for writting.\n");
  // The directory has to go before a link of the same name can be made.
  fs::remove(work_ / "x.sym");
  fs::remove(work_ / "x.lst");

  // A write error is reported at the end and removes the object.
  fs::create_symlink("/dev/full", work_ / "x.sym");
  r = run({"-s", "x"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(after_banner(r.out), both_passes);
  EXPECT_EQ(r.err, "Error writing x.sym\n");
  // The object is missing although its own writing did not fail, while the symbol file's link
  // stays, as a failed listing does.
  EXPECT_EQ(files(), (Files{{"x.asm", labelled},
                            {"x.lst", "2000: 74 01        " + labelled},
                            {"x.sym", "-> /dev/full"}}));
}

TEST_F(CommandLineTest, CgiModeReadsNoIncludeFileAndWritesNoSymbolFile) {
  write("defs.inc", "\t.equ one, 1\n");
  write("x.asm", "\t.include \"defs.inc\"\n\tmov a,#one\n");
  RunResult r = run({"-cgi", "-s", "x"});
  EXPECT_EQ(r.status, 1);
  // The include file exists and is readable, so the refusal comes from the mode and not from a
  // failed open. The source is deleted all the same.
  EXPECT_EQ(r.err, "line: 1, Cannot include defs.inc: this run reads no files.\n");
  EXPECT_EQ(files(), (Files{{"defs.inc", "\t.equ one, 1\n"}}));

  // The first run deleted x.asm. This one succeeds, which shows that -s is accepted here but
  // leaves no x.sym.
  write("x.asm", labelled);
  r = run({"-cgi", "-s", "x"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(files(), (Files{{"defs.inc", "\t.equ one, 1\n"}}));
}

TEST_F(CommandLineTest, IncludeOfAFifoIsRefusedWithoutWaitingForAWriter) {
  // Mode 0600 lets the user read the pipe, so the refusal can only be about the kind of file.
  ASSERT_EQ(mkfifo((work_ / "pipe.inc").c_str(), 0600), 0);
  write("x.asm", "\tnop\n\t.include \"pipe.inc\"\n");
  const RunResult r = run({"x"});
  // A plain open of a FIFO for reading blocks until a writer comes, so such a run would end only
  // at the time limit. files() is not used in this test, as it would hand the pipe to read_file().
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "line: 2, Include file is not a regular file: pipe.inc.\n");
}

TEST_F(CommandLineTest, IncludeNameWithANulByteOpensNoFile) {
  // Read only up to the NUL, the name would be defs.inc's.
  write("defs.inc", "\t.equ one, 1\n");
  // The length is given because a string built from the bare literal would end at the NUL. The 35
  // counts every character, with the NUL and both newlines, and must change with the text.
  write("x.asm", std::string("\t.include \"defs.inc\0x\"\n\tmov a,#one\n", 35));
  const RunResult r = run({"x"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "line: 1, Include file name holds a NUL byte: defs.inc.\n");
}

TEST_F(CommandLineTest, IncludeNamesAreTakenFromTheIncludingFilesDirectory) {
  fs::create_directories(work_ / "src" / "lib");
  // Each name is looked up from the file that holds it: lib/a.inc from src, then b.inc from
  // src/lib. The run starts above src, so neither would be found from the current directory.
  write("src/prog.asm", "\t.include \"lib/a.inc\"\n\tmov a,#two\n");
  write("src/lib/a.inc", "\t.include \"b.inc\"\n");
  write("src/lib/b.inc", "\t.equ two, 2\n\t.db 300\n");
  const RunResult r = run({"-s", "src/prog"});
  EXPECT_EQ(r.status, 1);
  // The .db 300 is there to draw a message from the innermost file, which is then named by its
  // path before the line number. As a counted error of the second pass it does not prevent the
  // symbol file.
  EXPECT_EQ(r.err, "src/lib/b.inc: line: 2, Expression greater than 8-bits.\n");
  EXPECT_EQ(read_file(work_ / "src/prog.sym"), "0002 equ   two src/lib/b.inc:1\n");
}

TEST_F(CommandLineTest, LongFileNamesAreNotCut) {
  // Each component stays within the file system's limit; the whole name is over 300 long.
  const std::string dirs = std::string(100, 'd') + "/" + std::string(100, 'e');
  // Three parts of 100 and two slashes make 302 characters, or 306 with the ending, while the
  // longest component has only 104.
  const std::string base = dirs + "/" + std::string(100, 'p');
  fs::create_directories(work_ / dirs);
  write(base + ".asm", program);
  const RunResult r = run({base});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(work_ / (base + ".obj")), program_hex);
  EXPECT_EQ(read_file(work_ / (base + ".lst")), program_listing);
}

TEST_F(CommandLineTest, OutputOptionNamesTheObjectAlone) {
  struct Case {
    std::vector<std::string> args;
    std::string object;
  };
  const Case cases[] = {
      {{"-o", "prog.hex", "x"}, "prog.hex"},
      {{"-oprog.hex", "x.asm"}, "prog.hex"},
      {{"-s", "-o", "out/x.obj", "x"}, "out/x.obj"},
      // The letter alone counts, like -l and -s: the rest of the argument is the name.
      {{"-output", "x"}, "utput"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    fs::remove_all(work_);
    fs::create_directories(work_ / "out");
    write("x.asm", labelled);
    const RunResult r = run(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    Files expected{
        {"x.asm", labelled}, {"x.lst", "2000: 74 01        " + labelled}, {"out", "<dir>"}};
    if (c.object.starts_with("out/")) {
      EXPECT_EQ(read_file(work_ / c.object), program_hex);
      expected["x.sym"] = labelled_symbols;
    } else {
      expected[c.object] = program_hex;
    }
    EXPECT_EQ(files(), expected);
  }
  // An object that cannot be created is the writer's failure, named as -o gave it.
  write("x.asm", labelled);
  const RunResult r = run({"-o", "missing/x.hex", "x"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Cannot open missing/x.hex for writting.\n");
  // An aborted run deletes the object that -o named.
  write("x.asm", "\tljmp nowhere\n");
  write("old.hex", "old\n");
  EXPECT_EQ(run({"-o", "old.hex", "x"}).status, 1);
  EXPECT_FALSE(fs::exists(work_ / "old.hex"));
  // In -cgi mode the object is the standard output's all the same.
  write("x.asm", labelled);
  const RunResult cgi = run({"-cgi", "-o", "x.hex", "x"});
  EXPECT_EQ(cgi.status, 0);
  EXPECT_EQ(after_banner(cgi.out), program_hex);
  EXPECT_FALSE(fs::exists(work_ / "x.hex"));
}

// A failed run removes the object and symbol files it made, never what else a name denotes:
// `-o /dev/null` run as root must not take the device away. Pipes stand for it here.
TEST_F(CommandLineTest, AFailedRunRemovesOnlyRegularFiles) {
  write("x.asm", "\tljmp nowhere\n");
  std::vector<int> readers;
  for (const char* name : {"out.fifo", "x.sym"}) {
    ASSERT_EQ(mkfifo((work_ / name).c_str(), 0600), 0);
    // A reader that is open already lets the run open the pipe for writing at once.
    readers.push_back(open((work_ / name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_GE(readers.back(), 0);
  }
  const RunResult r = run({"-s", "-o", "out.fifo", "x"});
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "line: 1, Undefined symbol nowhere.\n");
  EXPECT_TRUE(fs::is_fifo(work_ / "out.fifo"));
  EXPECT_TRUE(fs::is_fifo(work_ / "x.sym"));
  for (const int fd : readers) close(fd);
}

TEST_F(CommandLineTest, DefinedSymbolsStandBeforeTheFirstLine) {
  const std::string source = "\t.if FAST\n\tmov a,#XTAL\n\t.else\n\tnop\n\t.endif\ndone: nop\n";
  struct Case {
    std::vector<std::string> args;
    std::string object;
  };
  const Case cases[] = {
      // FAST alone is 1; each form of a number that the source knows is read as the source would.
      {{"-DFAST", "-DXTAL=12", "x"}, ":03200000740C005D\n:00000001FF\n"},
      {{"-D", "FAST", "-D", "XTAL=0FFh", "x"}, ":0320000074FF006A\n:00000001FF\n"},
      {{"-Dfast=0x1", "-DXtal=017", "x"}, ":03200000740F005A\n:00000001FF\n"},
      {{"-DFAST=-1", "-DXTAL=-2", "x"}, ":0320000074FE006B\n:00000001FF\n"},
      // The later of two definitions of one name counts.
      {{"-DFAST=1", "-DFAST=0", "-DXTAL=1", "x"}, ":022000000000DE\n:00000001FF\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    write("x.asm", source);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "-s");
    const RunResult r = run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(work_ / "x.obj"), c.object);
    // The symbol file lists what the program defined, not the command line.
    const std::string done_at = c.object.substr(9, 2) == "74" ? "2002" : "2001";
    EXPECT_EQ(read_file(work_ / "x.sym"), done_at + " label done x.asm:6\n");
  }
  // Without them the condition names nothing defined; defined again, a name is refused.
  write("x.asm", source);
  EXPECT_EQ(run({"x"}).err, "line: 1, Expression is undefined in pass 1.\n");
  write("x.asm", "\t.equ XTAL, 5\n");
  EXPECT_EQ(run({"-DXTAL", "x"}).err, "line: 1, Attempt to redefine symbol: XTAL.\n");
}

TEST_F(CommandLineTest, QuietRunsWriteNoBannerAndNoPassLines) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-q", "x"}, {"-quiet", "-q", "x"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    write("x.asm", program);
    const RunResult r = run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(work_ / "x.obj"), program_hex);
  }
  // In -cgi mode the standard output carries the object alone.
  const RunResult cgi = run({"-q", "-cgi", "x"});
  EXPECT_EQ(cgi.status, 0);
  EXPECT_EQ(cgi.out, program_hex);
  // Diagnostics still go to the error stream.
  write("x.asm", "\tljmp nowhere\n");
  const RunResult failed = run({"-q", "x"});
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, "line: 1, Undefined symbol nowhere.\n");
}

TEST_F(CommandLineTest, WarningOptionsChooseWhatTheLinesThatMisleadGive) {
  const std::string source = "\t.org 0\n\tclr p1\n";
  const std::string plain =
      "line: 2, warning: 'P1' is a byte register, so this bit is 90h, which is P1.0.\n";
  const std::string gnu =
      "x.asm:2:6: warning: 'P1' is a byte register, so this bit is 90h, which is P1.0: a bit of "
      "P1 is selected with .0 to .7, as in 'P1.0'\n\tclr p1\n\t    ^~\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
    int status;
  };
  const Case cases[] = {
      {{"x"}, "", 0},
      {{"-W", "x"}, plain, 0},
      {{"-Wall", "x"}, plain, 0},  // by its letter, like -l and -s
      {{"-Werror", "x"},
       "line: 2, error: 'P1' is a byte register, so this bit is 90h, which is P1.0.\n",
       1},
      {{"-W", "-w", "x"}, "", 0},  // the last counts
      {{"-fdiagnostics=gnu", "x"}, gnu, 0},
      {{"-w", "-fdiagnostics=gnu", "x"}, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    write("x.asm", source);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "-q");
    const RunResult r = run(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    // The object is the same whatever the warnings make of the run.
    EXPECT_EQ(read_file(work_ / "x.obj"), ":02000000C290AC\n:00000001FF\n");
  }
}

}  // namespace
