// End-to-end cases: every tests/cases/NAME.asm is assembled in memory with the default
// (Intel HEX) format and must give exactly NAME.obj (the object text as the writer left it,
// also when the run ends early), NAME.lst (the listing), NAME.err (the error stream) and the
// exit status in NAME.status (0 when that file is absent).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/in_memory.h"

namespace tarvik {
namespace {

const std::filesystem::path cases_dir = std::filesystem::path(TARVIK_SOURCE_DIR) / "tests/cases";

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  if (!std::filesystem::is_directory(cases_dir)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(cases_dir)) {
    if (entry.path().extension() == ".asm") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool read_file(const std::filesystem::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

std::string expected_file(const std::string& name, const char* extension) {
  std::string text;
  EXPECT_TRUE(read_file(cases_dir / (name + extension), text)) << name << extension << " missing";
  return text;
}

class Case : public ::testing::TestWithParam<std::string> {};

TEST_P(Case, GivesItsExpectedOutputs) {
  const std::string& name = GetParam();
  const std::string source = expected_file(name, ".asm");
  const std::string object = expected_file(name, ".obj");
  const std::string listing = expected_file(name, ".lst");
  const std::string diagnostics = expected_file(name, ".err");
  std::string status_text = "0";
  read_file(cases_dir / (name + ".status"), status_text);

  const AssembleResult result = assemble_in_memory(source);
  EXPECT_EQ(result.object, object);
  EXPECT_EQ(result.listing, listing);
  EXPECT_EQ(result.diagnostics, diagnostics);
  EXPECT_EQ(result.exit_status, std::stoi(status_text));
}

INSTANTIATE_TEST_SUITE_P(Files, Case, ::testing::ValuesIn(case_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string id = info.param;
                           for (char& c : id) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return id;
                         });

TEST(Cases, DirectoryHoldsCases) {
  EXPECT_FALSE(case_names().empty()) << cases_dir;
}

}  // namespace
}  // namespace tarvik
