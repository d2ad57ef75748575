// Real programs as their authors wrote them: every Intel-style program of the shared corpus
// (../shared/corpus beside the repository, with its index.csv) is assembled unchanged with
// the Intel-style syntax, from where it stands, and must assemble; where its own repository
// ships the Intel HEX it was built to, the memory image (address -> byte) must equal that
// one's byte for byte. A program that cannot assemble is listed below with the diagnostic it
// must end with, and why. Without the corpus the tests are skipped; TARVIK_CORPUS_DIR names
// another place for it (a worktree beside the main checkout, say).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/file_includes.h"
#include "driver/in_memory.h"
#include "driver/process.h"

namespace {

namespace fs = std::filesystem;

using tarvik::test::read_file;

fs::path find_corpus() {
  if (const char* dir = std::getenv("TARVIK_CORPUS_DIR"); dir != nullptr && *dir != '\0')
    return dir;
  return fs::path(TARVIK_SOURCE_DIR) / ".." / "shared" / "corpus";
}
const fs::path corpus_dir = find_corpus();

/// The programs that cannot assemble as they stand, the diagnostic each ends with ({} stands
/// for the corpus's directory), and why.
struct ExpectedFailure {
  std::string_view file;
  std::string_view diagnostic;
  std::string_view reason;
};
constexpr ExpectedFailure expected_failures[] = {
    {"8051-Assembly-Programming-and-Proteus-Simulation__8051_Coffe_Machine_Coffee_Machine.asm",
     "line: 1, Cannot open include file: {}Coffee Machine.h.\n",
     "its first line includes a header that its repository does not hold"},
};

struct CorpusEntry {
  std::string file;
  std::string dialect;
  std::string oracle;
};

std::vector<CorpusEntry> read_index() {
  std::vector<CorpusEntry> entries;
  std::istringstream index(read_file(corpus_dir / "index.csv"));
  std::string line;
  std::getline(index, line);  // the header
  while (std::getline(index, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = line.find(',', start);
      fields.push_back(line.substr(start, comma == std::string::npos ? comma : comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    if (fields.size() >= 6) entries.push_back({fields[0], fields[3], fields[5]});
  }
  return entries;
}

/// The bytes that Intel HEX text places, by address; nullopt when a record is malformed.
std::optional<std::map<std::uint32_t, std::uint8_t>> hex_image(std::string_view text) {
  std::map<std::uint32_t, std::uint8_t> image;
  std::uint32_t base = 0;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty()) continue;
    if (line[0] != ':' || line.size() < 11 || line.size() % 2 == 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 1; i + 1 < line.size(); i += 2) {
      bytes.push_back(static_cast<std::uint8_t>(std::stoul(line.substr(i, 2), nullptr, 16)));
    }
    if (bytes.size() != bytes[0] + 5u) return std::nullopt;
    const std::uint32_t address = (std::uint32_t{bytes[1]} << 8) | bytes[2];
    switch (bytes[3]) {
      case 0:
        for (std::size_t i = 0; i < bytes[0]; ++i) image[base + address + i] = bytes[4 + i];
        break;
      case 2:
        base = ((std::uint32_t{bytes[4]} << 8) | bytes[5]) << 4;
        break;
      case 4:
        base = ((std::uint32_t{bytes[4]} << 8) | bytes[5]) << 16;
        break;
      default:
        break;
    }
  }
  return image;
}

const ExpectedFailure* expected_failure(std::string_view file) {
  for (const ExpectedFailure& failure : expected_failures) {
    if (failure.file == file) return &failure;
  }
  return nullptr;
}

TEST(Corpus, IntelStyleProgramsAssembleUnchangedAndMatchTheirOwnObjects) {
  if (!fs::exists(corpus_dir / "index.csv")) GTEST_SKIP() << "no corpus at " << corpus_dir;
  const tarvik::FileIncludes includes;
  int with_oracle = 0;
  int matched = 0;
  for (const CorpusEntry& entry : read_index()) {
    if (entry.dialect != "Intel/Keil/ASEM-51") continue;
    SCOPED_TRACE(entry.file);
    tarvik::AssembleOptions options;
    options.syntax = tarvik::Syntax::intel;
    options.file_name = (corpus_dir / entry.file).string();
    options.includes = &includes;
    options.with_listing = false;
    const tarvik::AssembleResult result =
        tarvik::assemble_in_memory(read_file(corpus_dir / entry.file), options);

    if (const ExpectedFailure* failure = expected_failure(entry.file)) {
      EXPECT_EQ(result.exit_status, 1) << failure->reason;
      std::string diagnostic(failure->diagnostic);
      if (const std::size_t at = diagnostic.find("{}"); at != std::string::npos) {
        diagnostic.replace(at, 2, corpus_dir.string() + "/");
      }
      EXPECT_EQ(result.diagnostics, diagnostic) << failure->reason;
      continue;
    }
    EXPECT_EQ(result.exit_status, 0) << result.diagnostics;
    EXPECT_EQ(result.diagnostics, "");
    if (entry.oracle.empty()) continue;
    ++with_oracle;
    const auto ours = hex_image(result.object);
    const auto oracle = hex_image(read_file(corpus_dir / entry.oracle));
    ASSERT_TRUE(ours && oracle);
    EXPECT_EQ(ours->size(), oracle->size());
    std::size_t differing = 0;
    std::string first;
    for (const auto& [address, byte] : *oracle) {
      const auto found = ours->find(address);
      if (found != ours->end() && found->second == byte) continue;
      if (differing++ == 0) {
        std::ostringstream text;
        text << std::hex << "first at " << address << ": oracle " << unsigned{byte} << ", ours "
             << (found == ours->end() ? std::string("none") : std::to_string(found->second));
        first = text.str();
      }
    }
    EXPECT_EQ(differing, 0u) << first;
    if (differing == 0 && ours->size() == oracle->size()) ++matched;
  }
  EXPECT_GT(with_oracle, 0) << "the index names no Intel-style program with its object";
  EXPECT_EQ(matched, with_oracle);
}

// The failures listed above are programs of the corpus, so that the table cannot go stale.
TEST(Corpus, ExpectedFailuresNameProgramsOfTheCorpus) {
  if (!fs::exists(corpus_dir / "index.csv")) GTEST_SKIP() << "no corpus at " << corpus_dir;
  const std::vector<CorpusEntry> entries = read_index();
  for (const ExpectedFailure& failure : expected_failures) {
    bool found = false;
    for (const CorpusEntry& entry : entries) found = found || entry.file == failure.file;
    EXPECT_TRUE(found) << failure.file;
  }
}

}  // namespace
