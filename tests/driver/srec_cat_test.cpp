// Proof by a second reader: a small program is assembled by the tarvik binary in each object
// format that srec_cat reads (Intel HEX and the three S-record variants, with and without an
// address offset), srec_cat turns the object into a binary image, and the image must hold
// exactly the bytes that the program's instructions and data encode to, at their addresses.
// srec_cat also rejects any record whose checksum or layout is wrong.
//
// Without srec_cat on the PATH the tests are skipped, unless TARVIK_REQUIRE_TOOLS=1 demands it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "driver/process.h"

namespace {

namespace fs = std::filesystem;

using namespace tarvik::test;

std::string hex_text(std::uint32_t value) {
  std::ostringstream text;
  text << "0x" << std::hex << value;
  return text.str();
}

/// One source line and the bytes that the 8051 encoding of it is, or the gap it leaves.
struct Statement {
  std::string text;
  std::vector<std::uint8_t> bytes;
  std::uint32_t gap = 0;  ///< Addresses passed over without bytes (.skip).
};

/// A run of statements from an origin; no origin means the assembler's starting address.
struct Section {
  std::optional<std::uint32_t> origin;
  std::vector<Statement> statements;
};

constexpr std::uint32_t starting_address = 0x2000;

/// The program: code at the starting address, the reset and timer 0 vectors, and a block of
/// data long enough to span several records of every format, with a gap in it.
std::vector<Section> image_program() {
  std::vector<Section> program;
  program.push_back(
      {std::nullopt,
       {{"start:  mov A, #0x12", {0x74, 0x12}}, {"        ljmp 0x0100", {0x02, 0x01, 0x00}}}});
  program.push_back({0x0000, {{"        ljmp start", {0x02, 0x20, 0x00}}}});
  program.push_back({0x000B, {{"        reti", {0x32}}}});

  Section data{0x0100, {}};
  for (int row = 0; row < 5; ++row) {
    Statement statement{"        .db ", {}};
    for (int column = 0; column < 14; ++column) {
      const auto value = static_cast<std::uint8_t>((row * 14 + column) * 37 + 11);
      statement.text += (column == 0 ? "" : ", ") + std::to_string(value);
      statement.bytes.push_back(value);
    }
    data.statements.push_back(statement);
  }
  data.statements.push_back({"        .skip 5", {}, 5});
  data.statements.push_back(
      {"        .dw 0x1234, 0xBEEF, 1", {0x12, 0x34, 0xBE, 0xEF, 0x00, 0x01}});
  data.statements.push_back({"        .db \"TARVIK\", 0", {'T', 'A', 'R', 'V', 'I', 'K', 0}});
  data.statements.push_back({"        mov DPTR, #0x0100", {0x90, 0x01, 0x00}});
  data.statements.push_back({"        movc A, @A+DPTR", {0x93}});
  data.statements.push_back({"here:   sjmp here", {0x80, 0xFE}});
  program.push_back(data);
  return program;
}

std::string source_of(const std::vector<Section>& program) {
  std::string source = "; every object format read back by srec_cat\n";
  for (const Section& section : program) {
    if (section.origin) source += "        .org " + hex_text(*section.origin) + "\n";
    for (const Statement& statement : section.statements) source += statement.text + "\n";
  }
  return source;
}

/// The memory image the program must give, from address 0 to its last byte; 0xFF where
/// nothing is placed.
std::vector<std::uint8_t> image_of(const std::vector<Section>& program) {
  std::vector<std::uint8_t> image;
  for (const Section& section : program) {
    std::uint32_t address = section.origin.value_or(starting_address);
    for (const Statement& statement : section.statements) {
      for (const std::uint8_t byte : statement.bytes) {
        if (image.size() <= address) image.resize(address + 1, 0xFF);
        image[address++] = byte;
      }
      address += statement.gap;
    }
  }
  return image;
}

struct FormatCase {
  const char* format;          ///< The -F name.
  const char* offset;          ///< The -A text, or null.
  const char* srec_cat_input;  ///< srec_cat's name for the format.
  const char* record_type;     ///< The type that starts every data record.
};

std::ostream& operator<<(std::ostream& out, const FormatCase& c) {
  return out << c.format << (c.offset == nullptr ? "" : " -A") << (c.offset ? c.offset : "");
}

class SrecCatTest : public ::testing::TestWithParam<FormatCase> {
 protected:
  void SetUp() override {
    const std::optional<fs::path> srec_cat = find_on_path("srec_cat");
    if (!srec_cat) {
      if (tools_required()) FAIL() << "srec_cat (Debian package srecord) is not on the PATH";
      GTEST_SKIP() << "srec_cat (Debian package srecord) is not installed";
    }
    srec_cat_ = *srec_cat;
    std::string pattern = (fs::temp_directory_path() / "tarvik-srec-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }

  void TearDown() override {
    std::error_code error;
    if (!dir_.empty()) fs::remove_all(dir_, error);
  }

  fs::path srec_cat_;
  fs::path dir_;
};

TEST_P(SrecCatTest, ReadsBackTheProgramImage) {
  const FormatCase& c = GetParam();
  const std::vector<Section> program = image_program();
  write_file(dir_ / "image.asm", source_of(program));

  std::vector<std::string> assemble = {TARVIK_BINARY, std::string("-F") + c.format};
  if (c.offset != nullptr) assemble.push_back(std::string("-A") + c.offset);
  assemble.push_back("image.asm");
  const ProcessResult tarvik = run_process(assemble, dir_);
  ASSERT_EQ(tarvik.status, 0) << tarvik.err;
  ASSERT_EQ(tarvik.err, "");
  const std::string object = read_file(dir_ / "image.obj");

  // Every data record is of the variant's type.
  std::istringstream records(object);
  std::string record;
  int data_records = 0;
  while (std::getline(records, record)) {
    const bool header_or_end = record.rfind("S0", 0) == 0 || record.rfind("S7", 0) == 0 ||
                               record.rfind("S8", 0) == 0 || record.rfind("S9", 0) == 0 ||
                               record == ":00000001FF";
    if (header_or_end) continue;
    EXPECT_EQ(record.substr(0, std::string_view(c.record_type).size()), c.record_type) << record;
    ++data_records;
  }
  EXPECT_GT(data_records, 2);

  const std::vector<std::uint8_t> expected = image_of(program);
  // The sections lie out of address order on purpose (the starting address comes first),
  // which srec_cat would otherwise warn about.
  std::vector<std::string> convert = {srec_cat_.string(), "-disable-sequence-warnings", "image.obj",
                                      c.srec_cat_input};
  if (c.offset != nullptr) {
    convert.push_back("-offset");
    convert.push_back(std::string("-") + c.offset);
  }
  for (const std::string& arg :
       {std::string("-fill"), std::string("0xFF"), std::string("0"),
        hex_text(static_cast<std::uint32_t>(expected.size())), std::string("-o"),
        std::string("image.bin"), std::string("-Binary")}) {
    convert.push_back(arg);
  }
  const ProcessResult converted = run_process(convert, dir_);
  ASSERT_EQ(converted.status, 0) << converted.err << "\nobject:\n" << object;
  EXPECT_EQ(converted.err, "");

  // The binary ends at the highest address that holds a byte: a stray byte beyond the
  // program would lengthen it, a missing one inside would show as 0xFF.
  const std::string image = read_file(dir_ / "image.bin");
  ASSERT_EQ(image.size(), expected.size()) << "object:\n" << object;
  for (std::size_t address = 0; address < expected.size(); ++address) {
    if (static_cast<std::uint8_t>(image[address]) != expected[address]) {
      ADD_FAILURE() << "first difference at " << hex_text(static_cast<std::uint32_t>(address))
                    << ": " << hex_text(static_cast<std::uint8_t>(image[address])) << " instead of "
                    << hex_text(expected[address]) << "\nobject:\n"
                    << object;
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFormatItReads, SrecCatTest,
                         ::testing::Values(FormatCase{"hex", nullptr, "-Intel", ":"},
                                           FormatCase{"srec2", nullptr, "-Motorola", "S1"},
                                           FormatCase{"srec3", nullptr, "-Motorola", "S2"},
                                           FormatCase{"srec4", nullptr, "-Motorola", "S3"},
                                           FormatCase{"srec2", "100", "-Motorola", "S1"},
                                           FormatCase{"srec3", "65536", "-Motorola", "S2"},
                                           FormatCase{"srec4", "16777216", "-Motorola", "S3"}),
                         [](const ::testing::TestParamInfo<FormatCase>& info) {
                           return std::string(info.param.format) +
                                  (info.param.offset ? "_offset_" : "") +
                                  (info.param.offset ? info.param.offset : "");
                         });

}  // namespace
