// End-to-end cases of more than one file: every folder tests/cases/NAME/ that holds a main.asm
// is copied to a fresh directory, where the real binary runs as `tarvik -s main` (or with the
// arguments that the folder's file `args` holds, one a line). What it leaves must equal the
// folder's expected files: main.err (the error stream), main.status (the exit status; 0 when
// absent), and main.lst, main.obj and main.sym, each of which must be absent when the folder
// has none. The folder's other files (the .inc files) are the program's.
//
// TARVIK_UPDATE_CASES=1 writes what the runs give into the folders instead, so that a
// deliberate change is one command and a reviewed diff.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "driver/process.h"

namespace {

namespace fs = std::filesystem;
using tarvik::test::read_file;
using tarvik::test::write_file;

const fs::path cases_dir = fs::path(TARVIK_SOURCE_DIR) / "tests/cases";

// The outputs a case compares, by file name.
const char* const outputs[] = {"main.lst", "main.obj", "main.sym"};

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

bool is_expectation(const std::string& name) {
  return name == "main.err" || name == "main.status" || name == "args" ||
         std::find(std::begin(outputs), std::end(outputs), name) != std::end(outputs);
}

std::optional<std::string> read_if_present(const fs::path& path) {
  if (!fs::exists(path)) return std::nullopt;
  return read_file(path);
}

std::vector<std::string> arguments_of(const fs::path& folder) {
  std::vector<std::string> args;
  const std::optional<std::string> text = read_if_present(folder / "args");
  if (!text) return {"-s", "main"};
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
  // The program's own files only: what the run is to produce must not be there before it.
  fs::create_directory(work_);
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const fs::path relative = fs::relative(entry.path(), folder);
    if (entry.is_directory()) {
      fs::create_directories(work_ / relative);
    } else if (!is_expectation(relative.string())) {
      fs::copy_file(entry.path(), work_ / relative);
    }
  }

  std::vector<std::string> argv{TARVIK_BINARY};
  const std::vector<std::string> args = arguments_of(folder);
  argv.insert(argv.end(), args.begin(), args.end());
  const tarvik::test::ProcessResult run =
      tarvik::test::run_process(argv, {.dir = work_, .capture = root_});
  ASSERT_FALSE(run.timed_out);

  if (std::getenv("TARVIK_UPDATE_CASES") != nullptr) {
    write_file(folder / "main.err", run.err);
    const fs::path status = folder / "main.status";
    if (run.status == 0) {
      fs::remove(status);
    } else {
      write_file(status, std::to_string(run.status) + "\n");
    }
    for (const char* name : outputs) {
      const std::optional<std::string> produced = read_if_present(work_ / name);
      if (produced) {
        write_file(folder / name, *produced);
      } else {
        fs::remove(folder / name);
      }
    }
    return;
  }

  EXPECT_EQ(run.err, read_if_present(folder / "main.err").value_or(""));
  const std::optional<std::string> status = read_if_present(folder / "main.status");
  EXPECT_EQ(run.status, status ? std::stoi(*status) : 0);
  for (const char* name : outputs) {
    SCOPED_TRACE(name);
    EXPECT_EQ(read_if_present(work_ / name), read_if_present(folder / name));
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, FileCase, ::testing::ValuesIn(folder_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string id = info.param;
                           for (char& c : id) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return id;
                         });

TEST(FileCases, FoldersHoldCases) {
  EXPECT_FALSE(folder_names().empty()) << cases_dir;
}

}  // namespace
