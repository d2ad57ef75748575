// Cases of more than one file: every folder tests/cases/NAME/ that holds a main.asm is copied
// to a fresh directory, where the real binary runs as `tarvik -s main` (or with the arguments
// that the folder's file `args` holds, one a line), reading its .include files from there.
// What it leaves must equal the folder's expected files: main.err (the error stream; empty
// when absent), main.status (the exit status; 0 when absent), and main.lst, main.obj and
// main.sym, each of which must be absent after the run when the folder has none. Every other
// file of the folder is the program's.
//
// With TARVIK_UPDATE_CASES=1 each folder first takes its expected files from what the run
// leaves (removing those the run does not leave), as the golden cases do.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cases/case_files.h"
#include "driver/process.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

const fs::path cases_dir = TARVIK_CASES_DIR;

// The files a run leaves that a case compares.
constexpr std::string_view outputs[] = {"main.lst", "main.obj", "main.sym"};

std::vector<std::string> folder_names() {
  std::vector<std::string> names;
  if (!fs::is_directory(cases_dir)) return names;
  for (const auto& entry : fs::directory_iterator(cases_dir)) {
    if (entry.is_directory() && fs::exists(entry.path() / "main.asm")) {
      names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool is_expectation(const fs::path& relative) {
  const std::string name = relative.string();
  if (name == "main.err" || name == "main.status" || name == "args") return true;
  return std::find(std::begin(outputs), std::end(outputs), name) != std::end(outputs);
}

std::optional<std::string> read_if_present(const fs::path& path) {
  std::string text;
  if (!fs::is_regular_file(path) || !read_file(path, text)) return std::nullopt;
  return text;
}

std::vector<std::string> arguments_of(const fs::path& folder) {
  const std::optional<std::string> text = read_if_present(folder / "args");
  if (!text) return {"-s", "main"};
  std::vector<std::string> args;
  std::istringstream lines(*text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) args.push_back(line);
  }
  return args;
}

class FileCase : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tarvik-case-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    work_ = root_ / "work";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path root_;
  fs::path work_;
};

TEST_P(FileCase, LeavesItsExpectedFiles) {
  const fs::path folder = cases_dir / GetParam();
  // The program's own files only: nothing the run is to produce stands there before it.
  fs::create_directory(work_);
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const fs::path relative = fs::relative(entry.path(), folder);
    if (entry.is_directory()) {
      fs::create_directories(work_ / relative);
    } else if (!is_expectation(relative)) {
      fs::copy_file(entry.path(), work_ / relative);
    }
  }

  std::vector<std::string> argv{TARVIK_BINARY};
  const std::vector<std::string> args = arguments_of(folder);
  argv.insert(argv.end(), args.begin(), args.end());
  const test::ProcessResult run = test::run_process(argv, {.dir = work_, .capture = root_});
  ASSERT_FALSE(run.timed_out);

  if (update_requested()) {
    EXPECT_TRUE(write_file(folder / "main.err", run.err));
    if (run.status != 0) {
      EXPECT_TRUE(write_file(folder / "main.status", std::to_string(run.status) + "\n"));
    } else {
      fs::remove(folder / "main.status");
    }
    for (const std::string_view name : outputs) {
      const std::optional<std::string> left = read_if_present(work_ / name);
      if (left) {
        EXPECT_TRUE(write_file(folder / name, *left));
      } else {
        fs::remove(folder / name);
      }
    }
  }

  const auto compare = [&](std::string_view name, const std::optional<std::string>& actual) {
    const std::optional<std::string> expected = read_if_present(folder / name);
    if (!expected && !actual) return;
    if (!expected) {
      ADD_FAILURE() << GetParam() << "/" << name << ": left by the run, but not expected";
    } else if (!actual) {
      ADD_FAILURE() << GetParam() << "/" << name << ": expected, but not left by the run";
    } else if (const std::string difference = first_difference(*expected, *actual);
               !difference.empty()) {
      ADD_FAILURE() << GetParam() << "/" << name << ": " << difference;
    }
  };
  EXPECT_EQ(run.err, read_if_present(folder / "main.err").value_or(""));
  const std::optional<std::string> status = read_if_present(folder / "main.status");
  EXPECT_EQ(run.status, status ? std::stoi(*status) : 0);
  for (const std::string_view name : outputs) compare(name, read_if_present(work_ / name));
}

INSTANTIATE_TEST_SUITE_P(Files, FileCase, ::testing::ValuesIn(folder_names()), case_test_name);

TEST(FileCases, FoldersHoldCases) {
  EXPECT_FALSE(folder_names().empty()) << cases_dir;
}

}  // namespace
}  // namespace tarvik
