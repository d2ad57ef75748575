// The real tarvik binary against hostile sources and a hostile file system. Every case runs in
// a fresh directory with a time limit, and must end by itself (no signal, no hang), with the
// right exit status and standard error, leaving exactly the files it should.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "assemble/assembly.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::chrono::seconds default_time_limit = 20s;

struct Outcome {
  bool timed_out = false;
  int signal = 0;  ///< The signal that ended the process, 0 when it exited.
  int exit_status = -1;
  std::string out;
  std::string err;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

/// Runs the binary in `dir` with stdin from /dev/null; stdout and stderr go to files beside
/// `dir`, so that `dir` holds only what the run itself leaves. Any sanitizer report aborts the
/// child, so that it shows as a signal rather than as an ordinary exit status of 1.
Outcome run_tarvik(const fs::path& dir, const fs::path& capture,
                   const std::vector<std::string>& args, std::chrono::seconds time_limit) {
  const fs::path out_path = capture / "stdout";
  const fs::path err_path = capture / "stderr";

  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (!entry.starts_with("ASAN_OPTIONS=") && !entry.starts_with("UBSAN_OPTIONS=") &&
        !entry.starts_with("LSAN_OPTIONS="))
      env_text.emplace_back(entry);
  }
  const char* asan = std::getenv("ASAN_OPTIONS");
  const char* ubsan = std::getenv("UBSAN_OPTIONS");
  env_text.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                     "detect_leaks=1:abort_on_error=1");
  env_text.push_back(std::string("UBSAN_OPTIONS=") + (ubsan ? std::string(ubsan) + ":" : "") +
                     "halt_on_error=1:abort_on_error=1:print_stacktrace=1");
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_text = {TARVIK_BINARY};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(dir.c_str()) != 0)
      _exit(127);
    close(in);
    close(out);
    close(err);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }

  Outcome outcome;
  if (pid < 0) return outcome;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + time_limit;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      outcome.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  if (WIFEXITED(status)) outcome.exit_status = WEXITSTATUS(status);
  outcome.out = read_file(out_path);
  outcome.err = read_file(err_path);
  return outcome;
}

/// Every entry below `dir`, relative, with "/" after a directory and "@" after a symbolic link.
std::set<std::string> entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
    std::string name = e.path().lexically_relative(dir).generic_string();
    if (e.is_symlink())
      name += "@";
    else if (e.is_directory())
      name += "/";
    names.insert(name);
  }
  return names;
}

/// One Intel HEX data record, laid out from the format's definition.
std::string hex_record(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
  std::ostringstream line;
  line << std::uppercase << std::hex;
  unsigned sum = static_cast<unsigned>(bytes.size()) + (address >> 8) + (address & 0xFF);
  auto put = [&line](unsigned value) { line << ((value >> 4) & 0xF) << (value & 0xF); };
  line << ':';
  put(static_cast<unsigned>(bytes.size()));
  put(address >> 8);
  put(address & 0xFF);
  put(0);
  for (std::uint8_t b : bytes) {
    put(b);
    sum += b;
  }
  put((0u - sum) & 0xFF);
  line << '\n';
  return line.str();
}

constexpr const char* hex_end = ":00000001FF\n";

/// The Intel HEX object of `bytes` placed from `address` on: records of 16 bytes, then the end.
std::string hex_object(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 16) {
    const std::size_t n = std::min<std::size_t>(16, bytes.size() - i);
    text +=
        hex_record(address + static_cast<std::uint32_t>(i),
                   std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                                             bytes.begin() + static_cast<std::ptrdiff_t>(i + n)));
  }
  return text + hex_end;
}

/// A .db line of `count` one-digit items, 2 characters each; the bytes go to `bytes`.
std::string db_line(std::size_t count, std::vector<std::uint8_t>* bytes) {
  std::string line = "\t.db ";
  line.reserve(line.size() + 2 * count + 1);
  for (std::size_t i = 0; i < count; ++i) {
    const auto digit = static_cast<std::uint8_t>(i % 10);
    if (i != 0) line += ',';
    line += static_cast<char>('0' + digit);
    if (bytes) bytes->push_back(digit);
  }
  return line + "\n";
}

const std::set<std::string> after_success = {"t.asm", "t.lst", "t.obj"};
const std::set<std::string> after_abort = {"t.asm", "t.lst"};

struct Case {
  std::string name;
  /// The text of t.asm, made when the case runs; none leaves t.asm unmade.
  std::function<std::string()> source;
  /// Extra preparation of the directory (links, directories).
  std::function<void(const fs::path&)> prepare;
  std::vector<std::string> args;
  int exit_status = 0;
  /// The exact standard error; none: whatever the in-process assembler reports for the source.
  std::optional<std::string> err;
  std::set<std::string> files;
  /// The exact content of t.obj, when given.
  std::function<std::string()> object;
  std::chrono::seconds time_limit = default_time_limit;
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
  return os << c.name;
}

std::string ten_megabytes(char c) {
  return std::string(10 * 1024 * 1024, c);
}

std::vector<Case> source_cases() {
  std::vector<Case> cases;
  const std::string nop_object = hex_record(0x2000, {0x00}) + hex_end;

  cases.push_back({"megabyte_of_random_bytes",
                   [] {
                     std::mt19937 random(20240601);
                     std::string text(1024 * 1024, '\0');
                     for (char& c : text) c = static_cast<char>(random() & 0xFF);
                     return text;
                   },
                   {},
                   {"t.asm"},
                   1,
                   std::nullopt,
                   after_abort,
                   {}});
  cases.push_back({"ten_megabyte_comment_line",
                   [] { return "\tnop ;" + ten_megabytes('x') + "\n"; },
                   {},
                   {"t.asm"},
                   0,
                   "",
                   after_success,
                   [=] { return nop_object; }});
  cases.push_back(
      {"ten_megabyte_label_cut_to_119_characters",
       [] { return ten_megabytes('a') + ":\tnop\n\tsjmp " + std::string(119, 'A') + "\n"; },
       {},
       {"t.asm"},
       0,
       "",
       after_success,
       [] {
         return hex_record(0x2000, {0x00, 0x80, 0xFD}) + hex_end;
       }});
  cases.push_back({"ten_megabytes_of_blanks_and_carriage_returns",
                   [] {
                     std::string blanks = ten_megabytes(' ');
                     for (std::size_t i = 0; i < blanks.size(); i += 3) blanks[i] = '\r';
                     return blanks + "nop\n";
                   },
                   {},
                   {"t.asm"},
                   0,
                   "",
                   after_success,
                   [=] { return nop_object; }});
  cases.push_back(
      {"hundred_thousand_nested_parentheses",
       [] { return "\t.db " + std::string(100000, '(') + "1" + std::string(100000, ')') + "\n"; },
       {},
       {"t.asm"},
       1,
       "line: 1, yacc stack overflow.\n",
       after_abort,
       {}});
  cases.push_back({"hundred_thousand_unary_minus_signs",
                   [] { return "\tnop\n\t.db " + std::string(100000, '-') + "1\n"; },
                   {},
                   {"t.asm"},
                   1,
                   "line: 2, yacc stack overflow.\n",
                   after_abort,
                   {}});
  cases.push_back({"ten_thousand_character_string",
                   [] { return "\t.db \"" + std::string(10000, 's') + "\"\n"; },
                   {},
                   {"t.asm"},
                   1,
                   "line: 1, String constant longer than 120 bytes.\n",
                   after_abort,
                   {}});
  cases.push_back({"crlf_line_endings",
                   [] { return "; two lines\r\nstart:\r\n\tmov a,#12h\r\n\r\n\tsjmp start\r\n"; },
                   {},
                   {"t.asm"},
                   0,
                   "",
                   after_success,
                   [] {
                     return hex_record(0x2000, {0x74, 0x12, 0x80, 0xFC}) + hex_end;
                   }});
  cases.push_back({"two_hundred_thousand_labels",
                   [] {
                     // Every label gets its own origin, so that a lookup that finds the wrong
                     // one of the 200,000 entries shows in the words at the ends.
                     std::string text = "\t.dw l199999, L100000\n";
                     for (unsigned i = 0; i < 200000; ++i) {
                       text += 'L';
                       text += std::to_string(i);
                       text += ":\t.org ";
                       text += std::to_string((i * 7) & 0xFFFF);
                       text += '\n';
                     }
                     return text + "\t.dw L0, L99999, L199999\n";
                   },
                   {},
                   {"t.asm"},
                   0,
                   "",
                   after_success,
                   [] {
                     auto word = [](unsigned i, std::vector<std::uint8_t>& out) {
                       const unsigned v = (i * 7) & 0xFFFF;
                       out.push_back(static_cast<std::uint8_t>(v >> 8));
                       out.push_back(static_cast<std::uint8_t>(v));
                     };
                     std::vector<std::uint8_t> first, last;
                     word(199999, first);
                     word(100000, first);
                     word(0, last);
                     word(99999, last);
                     word(199999, last);
                     return hex_record(0x2000, first) + hex_record((199999 * 7) & 0xFFFF, last) +
                            hex_end;
                   }});
  // 200,000 names in the 1000 buckets of the symbol table make long chains to walk: this case
  // takes seconds, many more under the sanitizers, so it gets a longer bound.
  cases.back().time_limit = 90s;
  cases.push_back({"seventy_thousand_character_db_line",
                   [] { return db_line(35000, nullptr); },
                   {},
                   {"t.asm"},
                   0,
                   "",
                   after_success,
                   [] {
                     std::vector<std::uint8_t> bytes;
                     db_line(35000, &bytes);
                     return hex_object(0x2000, bytes);
                   }});
  cases.push_back({"seventy_thousand_db_items_pass_16_bits",
                   [] { return db_line(70000, nullptr); },
                   {},
                   {"t.asm"},
                   1,
                   "line: 1, Location counter has exceeded 16-bits.\n",
                   after_abort,
                   {}});
  cases.push_back({"db_line_filling_all_64k_but_the_last_address",
                   [] { return "\t.org 0\n" + db_line(0xFFFF, nullptr); },
                   {},
                   {"t.asm"},
                   0,
                   "",
                   after_success,
                   [] {
                     std::vector<std::uint8_t> bytes;
                     db_line(0xFFFF, &bytes);
                     return hex_object(0, bytes);
                   }});
  cases.push_back({"db_line_one_byte_past_16_bits",
                   [] { return "\t.org 0\n" + db_line(0x10000, nullptr); },
                   {},
                   {"t.asm"},
                   1,
                   "line: 2, Location counter has exceeded 16-bits.\n",
                   after_abort,
                   {}});
  cases.push_back({"last_instruction_ending_at_ffff",
                   [] { return "\t.org 0FFFEh\n\tnop\n"; },
                   {},
                   {"t.asm"},
                   0,
                   "",
                   after_success,
                   [] { return hex_record(0xFFFE, {0x00}) + hex_end; }});
  cases.push_back({"instruction_at_ffff",
                   [] { return "\t.org 0FFFFh\n\tnop\n"; },
                   {},
                   {"t.asm"},
                   1,
                   "line: 2, Location counter has exceeded 16-bits.\n",
                   after_abort,
                   {}});
  cases.push_back({"three_byte_instruction_at_fffd",
                   [] { return "\t.org 0FFFDh\n\tljmp 0\n"; },
                   {},
                   {"t.asm"},
                   1,
                   "line: 2, Location counter has exceeded 16-bits.\n",
                   after_abort,
                   {}});
  cases.push_back({"origin_ffff_without_bytes",
                   [] { return "\t.org 0FFFFh\ndone:\n"; },
                   {},
                   {"t.asm"},
                   0,
                   "",
                   after_success,
                   [] { return std::string(hex_end); }});
  cases.push_back({"empty_file",
                   [] { return std::string(); },
                   {},
                   {"t.asm"},
                   1,
                   "line: 1, syntax error.\n",
                   after_abort,
                   {}});
  cases.push_back({"abort_in_second_pass_after_a_string",
                   [] { return "\tnop\n\t.db \"abc\", nowhere\n"; },
                   {},
                   {"t.asm"},
                   1,
                   "line: 2, Undefined symbol nowhere.\n",
                   after_abort,
                   {}});
  return cases;
}

/// Every byte value alone on the line after a nop. The blanks, the line feed and the comment
/// make an empty line; the quotes open constants that the end of the input cuts off; B and P are
/// predefined names, which no line may define; every other byte is a stray character, or a
/// token that cannot begin a statement.
std::vector<Case> byte_cases() {
  std::vector<Case> cases;
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    std::string err;
    int status = 1;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';')
      status = 0;
    else if (c == '"')
      err = "line: 2, String terminated improperly..\n";
    else if (c == '\'')
      err = "line: 2, Missing quote in character constant.\n";
    else if (c == 'B' || c == 'b' || c == 'P' || c == 'p')
      err = std::string("line: 2, Attempt to redefine symbol: ") + static_cast<char>(c & ~0x20) +
            ".\n";
    else
      err = "line: 2, syntax error.\n";
    char name[16];
    std::snprintf(name, sizeof name, "byte_%02X", b);
    Case k{name, [c] { return std::string("\tnop\n") + c + "\n"; }, {}, {"t.asm"}, status,
           err,  status == 0 ? after_success : after_abort,         {}};
    if (status == 0) k.object = [] { return hex_record(0x2000, {0x00}) + hex_end; };
    cases.push_back(std::move(k));
  }
  return cases;
}

std::vector<Case> environment_cases() {
  std::vector<Case> cases;
  const auto nop = [] { return std::string("\tnop\n"); };
  const auto link_to_dev_full = [](const char* name) {
    return [name](const fs::path& dir) { fs::create_symlink("/dev/full", dir / name); };
  };
  const auto make_directory = [](const char* name) {
    return [name](const fs::path& dir) { fs::create_directory(dir / name); };
  };

  cases.push_back({"object_file_on_a_full_device",
                   nop,
                   link_to_dev_full("t.obj"),
                   {"t.asm"},
                   1,
                   "Error writing t.obj\n",
                   after_abort,
                   {}});
  // More than the 64 KB that the object sink buffers, so that the write fails during the run.
  cases.push_back({"large_object_file_on_a_full_device",
                   [] { return db_line(30000, nullptr); },
                   link_to_dev_full("t.obj"),
                   {"t.asm"},
                   1,
                   "Error writing t.obj\n",
                   after_abort,
                   {}});
  cases.push_back({"listing_file_on_a_full_device",
                   nop,
                   link_to_dev_full("t.lst"),
                   {"t.asm"},
                   1,
                   "Error writing t.lst\n",
                   {"t.asm", "t.lst@"},
                   {}});
  cases.push_back({"directory_where_the_listing_goes",
                   nop,
                   make_directory("t.lst"),
                   {"t.asm"},
                   1,
                   "Cannot open file: t.lst for writting.\n",
                   {"t.asm", "t.lst/"},
                   {}});
  cases.push_back({"directory_where_the_object_goes",
                   nop,
                   make_directory("t.obj"),
                   {"t.asm"},
                   1,
                   "Cannot open t.obj for writting.\n",
                   {"t.asm", "t.lst", "t.obj/"},
                   {}});
  cases.push_back({"directory_where_the_s_record_object_goes",
                   nop,
                   make_directory("t.obj"),
                   {"-Fsrec2", "t.asm"},
                   1,
                   "Cannot open t.obj for writing.\n",
                   {"t.asm", "t.lst", "t.obj/"},
                   {}});
  cases.push_back({"source_is_a_directory",
                   {},
                   make_directory("t.asm"),
                   {"t.asm"},
                   1,
                   "Cannot open input file: t.asm\n",
                   {"t.asm/"},
                   {}});

  // 300 characters: no single file name may be that long, so the path runs through two
  // directories of 100 characters each.
  const std::string d1(100, 'd');
  const std::string d2(100, 'e');
  const std::string base = d1 + "/" + d2 + "/" + std::string(94, 'f');
  cases.push_back({"three_hundred_character_file_name",
                   {},
                   [=](const fs::path& dir) {
                     fs::create_directories(dir / d1 / d2);
                     write_file(dir / (base + ".asm"), "\tnop\n");
                   },
                   {base + ".asm"},
                   0,
                   "",
                   {d1 + "/", d1 + "/" + d2 + "/", base + ".asm", base + ".lst", base + ".obj"},
                   {}});
  cases.push_back({"three_hundred_character_name_that_cannot_exist",
                   {},
                   {},
                   {std::string(300, 'x')},
                   1,
                   "Cannot open input file: " + std::string(300, 'x') + ".asm\n",
                   std::set<std::string>{},
                   {}});
  return cases;
}

class HostileInput : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tarvik-hostile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    dir_ = root_ / "run";
    fs::create_directory(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path root_;
  fs::path dir_;
};

TEST_P(HostileInput, EndsCleanlyWithTheRightMessageAndFiles) {
  const Case& c = GetParam();
  std::string source;
  if (c.source) {
    source = c.source();
    write_file(dir_ / "t.asm", source);
  }
  if (c.prepare) c.prepare(dir_);

  int expected_status = c.exit_status;
  std::string expected_err;
  std::set<std::string> expected_files = c.files;
  if (c.err) {
    expected_err = *c.err;
  } else {
    const tarvik::AssembleResult in_process = tarvik::assemble_in_memory(source);
    expected_status = in_process.exit_status;
    expected_err = in_process.diagnostics;
    expected_files = in_process.completed ? after_success : after_abort;
    ASSERT_TRUE(expected_err.starts_with("line: ") && expected_err.ends_with(".\n"))
        << expected_err;
  }

  const Outcome outcome = run_tarvik(dir_, root_, c.args, c.time_limit);
  ASSERT_FALSE(outcome.timed_out) << "killed after " << c.time_limit.count() << " s";
  ASSERT_EQ(outcome.signal, 0) << "ended by signal " << outcome.signal << "\n" << outcome.err;
  EXPECT_EQ(outcome.exit_status, expected_status);
  EXPECT_EQ(outcome.err, expected_err);
  EXPECT_EQ(entries(dir_), expected_files);
  if (c.object) {
    EXPECT_EQ(read_file(dir_ / "t.obj"), c.object());
  }
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Sources, HostileInput, ::testing::ValuesIn(source_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(EveryByte, HostileInput, ::testing::ValuesIn(byte_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(Environment, HostileInput, ::testing::ValuesIn(environment_cases()),
                         case_name);

}  // namespace
