// Golden cases: every tests/cases/NAME.asm is assembled in memory with the default (Intel HEX)
// format and must give, byte for byte, NAME.obj (the object text as the writer left it, also
// when the run ends early), NAME.lst (the listing), NAME.err (the error stream) and the exit
// status in NAME.status (0 when that file is absent). A failure names the file and shows the
// first line that differs.
//
// With TARVIK_UPDATE_CASES=1 in the environment each case first rewrites its expected files
// from what the assembler gives (NAME.status only for a status other than 0; a stale one is
// removed), so a deliberate change of behaviour is one run and a diff to review. Files whose
// text is already right are left untouched.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cases/case_files.h"
#include "driver/in_memory.h"

namespace tarvik {
namespace {

/// Rewrites the expected files of case `name` in `dir` from `result`; returns what could not
/// be written.
std::vector<std::string> update_case(const std::filesystem::path& dir, const std::string& name,
                                     const AssembleResult& result) {
  std::vector<std::string> failures;
  const auto put = [&](const char* extension, const std::string& text) {
    if (!write_file(dir / (name + extension), text)) failures.push_back(name + extension);
  };
  put(".obj", result.object);
  put(".lst", result.listing);
  put(".err", result.diagnostics);
  if (result.exit_status != 0) {
    put(".status", std::to_string(result.exit_status) + "\n");
  } else {
    std::error_code ignored;
    std::filesystem::remove(dir / (name + ".status"), ignored);
  }
  return failures;
}

/// Assembles case `name` of `dir` and compares it with its expected files; returns one text per
/// file that is missing or differs, nothing when the case holds.
std::vector<std::string> compare_case(const std::filesystem::path& dir, const std::string& name) {
  std::vector<std::string> failures;
  std::string source;
  if (!read_file(dir / (name + ".asm"), source)) return {name + ".asm: cannot be read"};
  const AssembleResult result = assemble_in_memory(source);

  const auto compare = [&](const char* extension, const std::string& actual) {
    std::string expected;
    if (!read_file(dir / (name + extension), expected)) {
      failures.push_back(name + extension + ": missing");
    } else if (const std::string difference = first_difference(expected, actual);
               !difference.empty()) {
      failures.push_back(name + extension + ": " + difference);
    }
  };
  compare(".obj", result.object);
  compare(".lst", result.listing);
  compare(".err", result.diagnostics);

  std::string status = "0";
  read_file(dir / (name + ".status"), status);
  status = status.substr(0, status.find('\n'));
  if (status != std::to_string(result.exit_status)) {
    failures.push_back(name + ".status: expected " + status + ", actual " +
                       std::to_string(result.exit_status));
  }
  return failures;
}

const std::filesystem::path cases_dir = TARVIK_CASES_DIR;

class GoldenCase : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenCase, GivesItsExpectedOutputs) {
  const std::string& name = GetParam();
  if (update_requested()) {
    std::string source;
    ASSERT_TRUE(read_file(cases_dir / (name + ".asm"), source)) << name << ".asm";
    for (const std::string& failure : update_case(cases_dir, name, assemble_in_memory(source))) {
      ADD_FAILURE() << "cannot write " << failure;
    }
  }
  for (const std::string& failure : compare_case(cases_dir, name)) {
    ADD_FAILURE() << failure << "\n(after a deliberate change: TARVIK_UPDATE_CASES=1 ctest "
                  << "--preset werror -R cases, then review git diff tests/cases)";
  }
}

INSTANTIATE_TEST_SUITE_P(Files, GoldenCase, ::testing::ValuesIn(case_names(cases_dir)),
                         case_test_name);

TEST(GoldenCases, DirectoryHoldsCases) {
  EXPECT_FALSE(case_names(cases_dir).empty()) << cases_dir;
}

// The runner's own checks, on a case folder of their own.
class GoldenRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("tarvik_golden_" + std::string(info->name()) + "_" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void write(const std::string& file, const std::string& text) {
    ASSERT_TRUE(write_file(dir_ / file, text)) << file;
  }
  std::string read(const std::string& file) {
    std::string text;
    EXPECT_TRUE(read_file(dir_ / file, text)) << file;
    return text;
  }
  void update(const std::string& name) {
    std::string source;
    ASSERT_TRUE(read_file(dir_ / (name + ".asm"), source));
    EXPECT_TRUE(update_case(dir_, name, assemble_in_memory(source)).empty());
  }

  std::filesystem::path dir_;
};

// A new case has no expected files: it fails until the update writes them, and then holds.
TEST_F(GoldenRunner, UpdateWritesWhatTheComparisonThenAccepts) {
  write("clean.asm", "\tmov a,#12h\n");
  EXPECT_EQ(
      compare_case(dir_, "clean"),
      (std::vector<std::string>{"clean.obj: missing", "clean.lst: missing", "clean.err: missing"}));
  update("clean");
  EXPECT_TRUE(compare_case(dir_, "clean").empty());
  EXPECT_TRUE(read("clean.lst").starts_with("2000: 74 12 ")) << read("clean.lst");
  EXPECT_EQ(read("clean.err"), "");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "clean.status"));
}

// A failing run gets a .status file; when the case is mended, the update removes it again.
TEST_F(GoldenRunner, UpdateKeepsTheStatusFileOnlyForAFailingRun) {
  write("fails.asm", "\tmov a,@r2\n");
  update("fails");
  EXPECT_EQ(read("fails.status"), "1\n");
  EXPECT_EQ(read("fails.err"), "line: 1, Illegal indirect register: @r2.\n");
  EXPECT_TRUE(compare_case(dir_, "fails").empty());

  write("fails.asm", "\tmov a,@r1\n");
  EXPECT_EQ(compare_case(dir_, "fails").size(), 4u);  // object, listing, errors and status
  update("fails");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "fails.status"));
  EXPECT_TRUE(compare_case(dir_, "fails").empty());
}

// Each expected file is compared byte for byte, and the failure shows where.
TEST_F(GoldenRunner, ComparisonNamesTheFileAndTheFirstDifference) {
  write("two.asm", "\tnop\n\tmov a,#12h\n");
  update("two");
  const std::string listing = read("two.lst");

  write("two.lst", listing.substr(0, listing.size() - 1) + " \n");  // a blank at the end
  EXPECT_EQ(compare_case(dir_, "two"),
            (std::vector<std::string>{"two.lst: first difference at line 2, column 39\n"
                                      "  expected: \"2001: 74 12" +
                                      std::string(17, ' ') + "mov a,#12h \"\n" +
                                      "  actual:   \"2001: 74 12" + std::string(17, ' ') +
                                      "mov a,#12h\""}));
  update("two");
  write("two.status", "1\n");
  EXPECT_EQ(compare_case(dir_, "two"),
            (std::vector<std::string>{"two.status: expected 1, actual 0"}));
}

TEST(FirstDifference, ShowsTheLineAndColumnWhereTheTextsPart) {
  struct Row {
    std::string_view expected;
    std::string_view actual;
    std::string_view shown;
  };
  const Row rows[] = {
      {"same\n", "same\n", ""},
      {"ab\ncd\n", "ab\ncx\n",
       "first difference at line 2, column 2\n  expected: \"cd\"\n  actual:   \"cx\""},
      {"ab\n", "ab\ncd\n",
       "first difference at line 2, column 1\n  expected: (end of text)\n  actual:   \"cd\""},
      {"ab\n", "ab",
       "first difference at line 1, column 3\n  expected: \"ab\"\n"
       "  actual:   \"ab\" (no line feed)"},
      {"a\tb\n", "a b\r\n",
       "first difference at line 1, column 2\n  expected: \"a\\tb\"\n  actual:   \"a b\\r\""},
      {"", "\x01\n",
       "first difference at line 1, column 1\n  expected: (end of text)\n"
       "  actual:   \"\\x01\""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(first_difference(row.expected, row.actual), row.shown) << row.expected;
  }
}

}  // namespace
}  // namespace tarvik
