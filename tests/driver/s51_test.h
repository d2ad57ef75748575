#pragma once

// Tests that assemble programs with the tarvik binary and run them in the s51 simulator (Debian's
// sdcc-ucsim): each has a directory of its own, and s51 from the PATH. Without s51 such a test
// is skipped, unless TARVIK_REQUIRE_TOOLS=1 demands it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "driver/process.h"

namespace tarvik::test {

class ProgramDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvik-s51-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }

  void TearDown() override {
    std::error_code error;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, error);
  }

  /// Sets s51_ to the s51 on the PATH, or skips (or fails) the test and leaves it empty: a
  /// SetUp that calls it returns when s51_ is empty.
  void find_s51() {
    const std::optional<std::filesystem::path> s51 = find_on_path("s51");
    if (!s51) {
      if (tools_required()) FAIL() << "s51 (Debian package sdcc-ucsim) is not on the PATH";
      GTEST_SKIP() << "s51 (Debian package sdcc-ucsim) is not installed";
    }
    s51_ = *s51;
  }

  /// Assembles a copy of `source` in the test's directory, as a user runs tarvik there, with
  /// the files it may include (the .inc files beside it); the object and the listing are left
  /// there under the source's stem.
  ProcessResult assemble_copy(const std::filesystem::path& source) const {
    const std::filesystem::path copy = dir_ / source.filename();
    std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing);
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(source.parent_path())) {
      if (entry.path().extension() == ".inc") {
        std::filesystem::copy_file(entry.path(), dir_ / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
      }
    }
    return run_process({TARVIK_BINARY, copy.filename().string()}, dir_, "");
  }

  std::filesystem::path dir_;
  std::filesystem::path s51_;
};

}  // namespace tarvik::test
