// The real tarvik binary against hostile sources and a hostile file system. Every case runs in
// a fresh directory with a time limit, and must end by itself (no signal, no hang), with the
// right exit status and standard error, leaving exactly the files it should.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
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

#include "driver/in_memory.h"
#include "driver/process.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::chrono::seconds default_time_limit = 20s;

using tarvik::test::read_file;
using tarvik::test::write_file;

/// Runs the binary in `dir` with stdin from an empty file; stdout and stderr go to files in
/// `capture`, beside `dir`, so that `dir` holds only what the run itself leaves. Any sanitizer
/// report aborts the child, so that it shows as a signal rather than as an ordinary exit
/// status of 1. `closed_stream`, when not -1, is a standard stream the program starts without.
tarvik::test::ProcessResult run_tarvik(const fs::path& dir, const fs::path& capture,
                                       const std::vector<std::string>& args,
                                       std::chrono::seconds time_limit = default_time_limit,
                                       int closed_stream = -1) {
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (!entry.starts_with("ASAN_OPTIONS=") && !entry.starts_with("UBSAN_OPTIONS=") &&
        !entry.starts_with("LSAN_OPTIONS="))
      environment.emplace_back(entry);
  }
  const char* asan = std::getenv("ASAN_OPTIONS");
  const char* ubsan = std::getenv("UBSAN_OPTIONS");
  environment.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                        "detect_leaks=1:abort_on_error=1");
  environment.push_back(std::string("UBSAN_OPTIONS=") + (ubsan ? std::string(ubsan) + ":" : "") +
                        "halt_on_error=1:abort_on_error=1:print_stacktrace=1");

  std::vector<std::string> argv = {TARVIK_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return tarvik::test::run_process(argv, {.dir = dir,
                                          .capture = capture,
                                          .environment = environment,
                                          .closed_stream = closed_stream,
                                          .time_limit = time_limit});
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
  std::string name{};
  /// The text of t.asm, made when the case runs; none leaves t.asm unmade.
  std::function<std::string()> source{};
  /// Extra preparation of the directory (links, directories).
  std::function<void(const fs::path&)> prepare{};
  std::vector<std::string> args = {"t.asm"};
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
  return std::string(std::size_t{10} * 1024 * 1024, c);
}

std::function<std::string()> text(std::string source) {
  return [source = std::move(source)] { return source; };
}

std::function<std::string()> hex_of(std::uint32_t address, std::vector<std::uint8_t> bytes) {
  return [address, bytes = std::move(bytes)] { return hex_object(address, bytes); };
}

std::vector<std::uint8_t> db_bytes(std::size_t count) {
  std::vector<std::uint8_t> bytes;
  db_line(count, &bytes);
  return bytes;
}

// The tables below name only the fields that differ from the defaults; g++ 12 warns about
// every designated initializer that leaves a member to its default.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

std::vector<Case> source_cases() {
  const std::string overflow = "yacc stack overflow.\n";
  const std::string past_16_bits = "Location counter has exceeded 16-bits.\n";
  return {
      {.name = "megabyte_of_random_bytes",
       .source =
           [] {
             std::mt19937 random(20240601);
             std::string bytes(std::size_t{1024} * 1024, '\0');
             for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
             return bytes;
           }},
      {.name = "ten_megabyte_comment_line",
       .source = [] { return "\tnop ;" + ten_megabytes('x') + "\n"; },
       .err = "",
       .files = after_success,
       .object = hex_of(0x2000, {0x00})},
      {.name = "ten_megabyte_label_cut_to_119_characters",
       .source =
           [] { return ten_megabytes('a') + ":\tnop\n\tsjmp " + std::string(119, 'A') + "\n"; },
       .err = "",
       .files = after_success,
       .object = hex_of(0x2000, {0x00, 0x80, 0xFD})},
      {.name = "ten_megabytes_of_blanks_and_carriage_returns",
       .source =
           [] {
             std::string blanks = ten_megabytes(' ');
             for (std::size_t i = 0; i < blanks.size(); i += 3) blanks[i] = '\r';
             return blanks + "nop\n";
           },
       .err = "",
       .files = after_success,
       .object = hex_of(0x2000, {0x00})},
      {.name = "hundred_thousand_nested_parentheses",
       .source = text("\t.db " + std::string(100000, '(') + "1" + std::string(100000, ')') + "\n"),
       .exit_status = 1,
       .err = "line: 1, " + overflow,
       .files = after_abort},
      {.name = "hundred_thousand_unary_minus_signs",
       .source = text("\tnop\n\t.db " + std::string(100000, '-') + "1\n"),
       .exit_status = 1,
       .err = "line: 2, " + overflow,
       .files = after_abort},
      {.name = "ten_thousand_character_string",
       .source = text("\t.db \"" + std::string(10000, 's') + "\"\n"),
       .exit_status = 1,
       .err = "line: 1, String constant longer than 120 bytes.\n",
       .files = after_abort},
      {.name = "crlf_line_endings",
       .source = text("; two lines\r\nstart:\r\n\tmov a,#12h\r\n\r\n\tsjmp start\r\n"),
       .err = "",
       .files = after_success,
       .object = hex_of(0x2000, {0x74, 0x12, 0x80, 0xFC})},
      // Every label gets its own origin, so that a lookup that finds the wrong one of the
      // 200,000 entries shows in the words at both ends. The 1000 buckets of the symbol table
      // make long chains to walk: the case takes seconds, many more under the sanitizers.
      {.name = "two_hundred_thousand_labels",
       .source =
           [] {
             std::string source = "\t.dw l199999, L100000\n";
             for (unsigned i = 0; i < 200000; ++i) {
               source += 'L';
               source += std::to_string(i);
               source += ":\t.org ";
               source += std::to_string((i * 7) & 0xFFFF);
               source += '\n';
             }
             return source + "\t.dw L0, L99999, L199999\n";
           },
       .err = "",
       .files = after_success,
       .object =
           [] {
             std::vector<std::uint8_t> first, last;
             auto word = [](unsigned label, std::vector<std::uint8_t>& out) {
               const unsigned value = (label * 7) & 0xFFFF;
               out.push_back(static_cast<std::uint8_t>(value >> 8));
               out.push_back(static_cast<std::uint8_t>(value));
             };
             word(199999, first);
             word(100000, first);
             word(0, last);
             word(99999, last);
             word(199999, last);
             return hex_record(0x2000, first) + hex_record((199999 * 7) & 0xFFFF, last) + hex_end;
           },
       .time_limit = 90s},
      {.name = "seventy_thousand_character_db_line",
       .source = [] { return db_line(35000, nullptr); },
       .err = "",
       .files = after_success,
       .object = hex_of(0x2000, db_bytes(35000))},
      {.name = "seventy_thousand_db_items_pass_16_bits",
       .source = [] { return db_line(70000, nullptr); },
       .exit_status = 1,
       .err = "line: 1, " + past_16_bits,
       .files = after_abort},
      {.name = "db_line_filling_all_64k_but_the_last_address",
       .source = [] { return "\t.org 0\n" + db_line(0xFFFF, nullptr); },
       .err = "",
       .files = after_success,
       .object = hex_of(0, db_bytes(0xFFFF))},
      {.name = "db_line_one_byte_past_16_bits",
       .source = [] { return "\t.org 0\n" + db_line(0x10000, nullptr); },
       .exit_status = 1,
       .err = "line: 2, " + past_16_bits,
       .files = after_abort},
      {.name = "last_instruction_ending_at_ffff",
       .source = text("\t.org 0FFFEh\n\tnop\n"),
       .err = "",
       .files = after_success,
       .object = hex_of(0xFFFE, {0x00})},
      {.name = "instruction_at_ffff",
       .source = text("\t.org 0FFFFh\n\tnop\n"),
       .exit_status = 1,
       .err = "line: 2, " + past_16_bits,
       .files = after_abort},
      {.name = "three_byte_instruction_at_fffd",
       .source = text("\t.org 0FFFDh\n\tljmp 0\n"),
       .exit_status = 1,
       .err = "line: 2, " + past_16_bits,
       .files = after_abort},
      {.name = "origin_ffff_without_bytes",
       .source = text("\t.org 0FFFFh\ndone:\n"),
       .err = "",
       .files = after_success,
       .object = hex_of(0, {})},
      {.name = "empty_file",
       .source = text(""),
       .exit_status = 1,
       .err = "line: 1, syntax error.\n",
       .files = after_abort},
      {.name = "abort_in_second_pass_after_a_string",
       .source = text("\tnop\n\t.db \"abc\", nowhere\n"),
       .exit_status = 1,
       .err = "line: 2, Undefined symbol nowhere.\n",
       .files = after_abort},
  };
}

/// Every byte value alone on the line after a nop. The blanks, the line feed and the comment
/// make an empty line; the quotes open constants that the end of the input cuts off; B and P are
/// predefined names, which no line may define; every other byte is a stray character, or a
/// token that cannot begin a statement.
std::vector<Case> byte_cases() {
  std::vector<Case> cases;
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    char name[16];
    std::snprintf(name, sizeof name, "byte_%02X", b);
    Case row{.name = name,
             .source = text(std::string("\tnop\n") + c + "\n"),
             .exit_status = 1,
             .files = after_abort};
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';') {
      row.exit_status = 0;
      row.err = "";
      row.files = after_success;
      row.object = hex_of(0x2000, {0x00});
    } else if (c == '"') {
      row.err = "line: 2, String terminated improperly..\n";
    } else if (c == '\'') {
      row.err = "line: 2, Missing quote in character constant.\n";
    } else if (c == 'B' || c == 'b' || c == 'P' || c == 'p') {
      row.err = std::string("line: 2, Attempt to redefine symbol: ") +
                static_cast<char>(c & ~0x20) + ".\n";
    } else {
      row.err = "line: 2, syntax error.\n";
    }
    cases.push_back(std::move(row));
  }
  return cases;
}

std::vector<Case> environment_cases() {
  const auto nop = text("\tnop\n");
  const auto link_to_dev_full = [](const char* name) {
    return [name](const fs::path& dir) { fs::create_symlink("/dev/full", dir / name); };
  };
  const auto make_directory = [](const char* name) {
    return [name](const fs::path& dir) { fs::create_directory(dir / name); };
  };
  // 300 characters: no single file name may be that long, so the path runs through two
  // directories of 100 characters each.
  const std::string d1(100, 'd');
  const std::string d2(100, 'e');
  const std::string base = d1 + "/" + d2 + "/" + std::string(94, 'f');

  return {
      {.name = "object_file_on_a_full_device",
       .source = nop,
       .prepare = link_to_dev_full("t.obj"),
       .exit_status = 1,
       .err = "Error writing t.obj\n",
       .files = after_abort},
      // More than the 64 KB that the object sink buffers, so that a write fails during the run.
      {.name = "large_object_file_on_a_full_device",
       .source = [] { return db_line(30000, nullptr); },
       .prepare = link_to_dev_full("t.obj"),
       .exit_status = 1,
       .err = "Error writing t.obj\n",
       .files = after_abort},
      {.name = "listing_file_on_a_full_device",
       .source = nop,
       .prepare = link_to_dev_full("t.lst"),
       .exit_status = 1,
       .err = "Error writing t.lst\n",
       .files = {"t.asm", "t.lst@"}},
      {.name = "directory_where_the_listing_goes",
       .source = nop,
       .prepare = make_directory("t.lst"),
       .exit_status = 1,
       .err = "Cannot open file: t.lst for writting.\n",
       .files = {"t.asm", "t.lst/"}},
      {.name = "directory_where_the_object_goes",
       .source = nop,
       .prepare = make_directory("t.obj"),
       .exit_status = 1,
       .err = "Cannot open t.obj for writting.\n",
       .files = {"t.asm", "t.lst", "t.obj/"}},
      {.name = "directory_where_the_s_record_object_goes",
       .source = nop,
       .prepare = make_directory("t.obj"),
       .args = {"-Fsrec2", "t.asm"},
       .exit_status = 1,
       .err = "Cannot open t.obj for writing.\n",
       .files = {"t.asm", "t.lst", "t.obj/"}},
      {.name = "source_is_a_directory",
       .prepare = make_directory("t.asm"),
       .exit_status = 1,
       .err = "Cannot open input file: t.asm\n",
       .files = {"t.asm/"}},
      {.name = "three_hundred_character_file_name",
       .prepare =
           [=](const fs::path& dir) {
             fs::create_directories(dir / d1 / d2);
             write_file(dir / (base + ".asm"), "\tnop\n");
           },
       .args = {base + ".asm"},
       .err = "",
       .files = {d1 + "/", d1 + "/" + d2 + "/", base + ".asm", base + ".lst", base + ".obj"}},
      {.name = "three_hundred_character_name_that_cannot_exist",
       .args = {std::string(300, 'x')},
       .exit_status = 1,
       .err = "Cannot open input file: " + std::string(300, 'x') + ".asm\n",
       .files = {}},
  };
}

#pragma GCC diagnostic pop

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

  const tarvik::test::ProcessResult outcome = run_tarvik(dir_, root_, c.args, c.time_limit);
  ASSERT_FALSE(outcome.timed_out) << "killed after " << c.time_limit.count() << " s";
  ASSERT_EQ(outcome.signal, 0) << "ended by signal " << outcome.signal << "\n" << outcome.err;
  EXPECT_EQ(outcome.status, expected_status);
  EXPECT_EQ(outcome.err, expected_err);
  EXPECT_EQ(entries(dir_), expected_files);
  if (c.object) {
    EXPECT_EQ(read_file(dir_ / "t.obj"), c.object());
  }
}

// A program started without one of its standard streams must not let its first file take the
// stream's place: the banner or the diagnostics would land in the listing or the object.
TEST_F(HostileInput, ClosedStandardStreamTakesNoFile) {
  struct Row {
    int closed_stream;
    std::string source;
  };
  const Row rows[] = {
      {STDOUT_FILENO, "\tnop\n"},
      {STDERR_FILENO, "\tnop\n\t.db 300\n"},
      {STDERR_FILENO, "\tnop $\n"},
      {STDIN_FILENO, "\tnop\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.closed_stream) + ": " + row.source);
    const fs::path normal = root_ / "normal";
    const fs::path closed = root_ / "closed";
    for (const fs::path& dir : {normal, closed}) {
      fs::remove_all(dir);
      fs::create_directory(dir);
      write_file(dir / "t.asm", row.source);
    }
    const tarvik::test::ProcessResult expected = run_tarvik(normal, root_, {"t.asm"});
    const tarvik::test::ProcessResult outcome =
        run_tarvik(closed, root_, {"t.asm"}, default_time_limit, row.closed_stream);
    ASSERT_FALSE(outcome.timed_out);
    ASSERT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.status, expected.status);
    EXPECT_EQ(entries(closed), entries(normal));
    EXPECT_EQ(read_file(closed / "t.lst"), read_file(normal / "t.lst"));
    EXPECT_EQ(read_file(closed / "t.obj"), read_file(normal / "t.obj"));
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
