// Check cases: every tests/cases/checks/NAME.asm carries its expectations in its own comments,
// on the line they are about:
//
//   <statement> ; BYTES: 92 D7     the line emits exactly these bytes: its listing rows show
//                                  them, and the object holds them from the line's address on
//                                  ("; BYTES:" alone: the line emits no byte)
//   <statement> ; ERROR: message   the line gives exactly "line: N, message." with N its own
//                                  number, and nothing else is reported; a second "; ERROR:"
//                                  on the same line adds the message that follows the first
//
// An ERROR may be followed, on its line, by what the editor form and the records say of it:
//
//   ; AT: C-E text     the record's columns (from C up to E, E not included) and its text
//   ; HINT: text       the record's hint
//   ; FIX: statement   what the line's statement reads once the record's fixes are applied
//
// The file with its ERROR lines emptied (so every line keeps its number) must assemble without
// a diagnostic, and gives the bytes of each BYTES line. Then each ERROR line in turn is put
// back into that file alone, and the whole error stream of that run must be its messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assemble/assembly.h"
#include "assemble/recording_writer.h"
#include "base/source_chars.h"
#include "base/text_sink.h"
#include "cases/case_files.h"

namespace tarvik {
namespace {

constexpr std::string_view bytes_marker = "; BYTES:";
constexpr std::string_view error_marker = "; ERROR:";
constexpr std::string_view at_marker = "; AT:";
constexpr std::string_view hint_marker = "; HINT:";
constexpr std::string_view fix_marker = "; FIX:";

/// One diagnostic that an ERROR line expects: its plain message and, where the line says,
/// what its record holds.
struct ExpectedError {
  std::string message;
  std::optional<std::string> at;
  std::optional<std::string> hint;
  std::optional<std::string> fix;
};

/// One source line and what its comment expects of it.
struct CheckedLine {
  std::string text;  ///< Without the line feed.
  std::optional<std::vector<std::uint8_t>> bytes;
  std::vector<ExpectedError> errors;
};

std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

int hex_digit_value(char c) {
  const unsigned value = tarvik::hex_digit_value(c);
  return value < 16 ? static_cast<int>(value) : -1;
}

bool is_hex_pair(std::string_view text) {
  return text.size() == 2 && hex_digit_value(text[0]) >= 0 && hex_digit_value(text[1]) >= 0;
}

std::uint8_t hex_pair_value(std::string_view pair) {
  return static_cast<std::uint8_t>(hex_digit_value(pair[0]) * 16 + hex_digit_value(pair[1]));
}

/// Blank-separated hexadecimal pairs; nullopt when anything else stands among them.
std::optional<std::vector<std::uint8_t>> parse_bytes(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  text = trim(text);
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    const std::string_view pair = text.substr(0, blank);
    if (!is_hex_pair(pair)) return std::nullopt;
    bytes.push_back(hex_pair_value(pair));
    text = blank == std::string_view::npos ? std::string_view() : trim(text.substr(blank));
  }
  return bytes;
}

std::string hex_text(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return "(none)";
  std::string text;
  for (const std::uint8_t byte : bytes) {
    if (!text.empty()) text += ' ';
    text += hex_digits_upper[byte >> 4];
    text += hex_digits_upper[byte & 0xFu];
  }
  return text;
}

std::string address_text(std::uint32_t address) {
  char digits[8];
  return std::string(digits, format_hex(digits, address, 4, true)) + "h";
}

/// Splits the source into lines and reads each line's checks. A marker that is not written as
/// "; BYTES:" or "; ERROR:" is reported, so that no check is dropped unseen.
std::vector<CheckedLine> read_checks(std::string_view source, std::vector<std::string>& failures) {
  std::vector<CheckedLine> lines;
  while (!source.empty()) {
    const std::size_t end = source.find('\n');
    CheckedLine line{std::string(source.substr(0, end)), std::nullopt, {}};
    source = end == std::string_view::npos ? std::string_view() : source.substr(end + 1);
    const std::string where = "line " + std::to_string(lines.size() + 1) + ": ";

    const std::size_t bytes_at = line.text.find(bytes_marker);
    std::size_t error_at = line.text.find(error_marker);
    // The word of a marker anywhere but right after the first "; " of its kind.
    const auto misspelt = [&](std::string_view word, std::size_t marker_at) {
      const std::size_t seen = line.text.find(word);
      return seen != std::string::npos && (marker_at == std::string::npos || seen != marker_at + 2);
    };
    // The record's markers stand only after an ERROR, each at most once for it.
    const auto stray_detail = [&](std::string_view marker) {
      const std::size_t seen = line.text.find(marker.substr(2));
      return seen != std::string::npos && (error_at == std::string::npos || seen < error_at ||
                                           line.text.compare(seen - 2, 2, "; ") != 0);
    };
    const bool malformed = (bytes_at != std::string::npos && error_at != std::string::npos) ||
                           misspelt("BYTES:", bytes_at) || misspelt("ERROR:", error_at) ||
                           stray_detail(at_marker) || stray_detail(hint_marker) ||
                           stray_detail(fix_marker) ||
                           (bytes_at != std::string::npos &&
                            line.text.find(bytes_marker, bytes_at + 1) != std::string::npos);
    if (malformed) {
      failures.push_back(where + "a check must be one \"; BYTES:\" or \"; ERROR:\" comment");
    } else if (bytes_at != std::string::npos) {
      line.bytes = parse_bytes(std::string_view(line.text).substr(bytes_at + bytes_marker.size()));
      if (!line.bytes) failures.push_back(where + "BYTES must be hexadecimal pairs");
    }
    // From the first ERROR on, the comment is a run of marked parts.
    std::size_t at = malformed ? std::string::npos : error_at;
    while (at != std::string::npos) {
      std::string_view marker;
      for (const std::string_view candidate : {error_marker, at_marker, hint_marker, fix_marker}) {
        if (line.text.compare(at, candidate.size(), candidate) == 0) marker = candidate;
      }
      const std::size_t from = at + marker.size();
      at = std::string::npos;
      for (const std::string_view next : {error_marker, at_marker, hint_marker, fix_marker}) {
        at = std::min(at, line.text.find(next, from));
      }
      const std::string part(trim(std::string_view(line.text).substr(from, at - from)));
      if (marker == error_marker) {
        line.errors.push_back(ExpectedError{part, {}, {}, {}});
        if (part.empty()) failures.push_back(where + "ERROR needs a message");
        continue;
      }
      ExpectedError& error = line.errors.back();
      std::optional<std::string>& slot = marker == at_marker     ? error.at
                                         : marker == hint_marker ? error.hint
                                                                 : error.fix;
      if (slot) failures.push_back(where + "an ERROR has one " + std::string(marker.substr(2)));
      slot = part;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

/// The source with the ERROR lines emptied, except line `kept` (an index; none by default).
std::string program(const std::vector<CheckedLine>& lines, std::size_t kept = std::string::npos) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].errors.empty() || i == kept) text += lines[i].text;
    text += '\n';
  }
  return text;
}

/// What the listing shows for one source line.
struct ListedLine {
  std::optional<std::uint32_t> address;  ///< None for a line listed without its address.
  std::vector<std::uint8_t> bytes;
};

/// Reads a listing back into one entry per source line. Every row begins with an address
/// field ("HHHH: ", or six blanks) and up to four "HH " byte fields; a row of four fields and
/// nothing else continues on the next row, any other row carries the line's text and ends the
/// line. nullopt when a row is not of that shape.
std::optional<std::vector<ListedLine>> read_listing(std::string_view listing) {
  std::vector<ListedLine> lines;
  ListedLine line;
  bool continued = false;
  while (!listing.empty()) {
    const std::size_t end = listing.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view row = listing.substr(0, end);
    listing.remove_prefix(end + 1);

    if (row.starts_with("      ")) {
      row.remove_prefix(6);
    } else {
      if (continued || row.size() < 6 || row.substr(4, 2) != ": ") return std::nullopt;
      std::uint32_t address = 0;
      for (const char c : row.substr(0, 4)) {
        const int digit = hex_digit_value(c);
        if (digit < 0) return std::nullopt;
        address = address * 16 + static_cast<std::uint32_t>(digit);
      }
      line.address = address;
      row.remove_prefix(6);
    }
    int fields = 0;
    for (; fields < 4 && row.size() >= 3 && is_hex_pair(row.substr(0, 2)) && row[2] == ' ';
         ++fields) {
      line.bytes.push_back(hex_pair_value(row.substr(0, 2)));
      row.remove_prefix(3);
    }
    continued = fields == 4 && row.empty();
    if (!continued) {
      lines.push_back(std::move(line));
      line = ListedLine{};
    }
  }
  if (continued) return std::nullopt;
  return lines;
}

/// One run of the assembler, with the object kept as bytes by address.
struct AssemblyRun {
  std::string listing;
  std::string diagnostics;
  std::map<std::uint32_t, std::uint8_t> object;
  std::vector<DiagnosticRecord> records;
  bool completed = false;
};

/// `line` with the record's fixes applied, up to its first check marker and without the
/// blanks that end it.
std::string fixed_statement(std::string line, const DiagnosticRecord& record) {
  std::vector<DiagnosticFix> fixes = record.fixes;
  // From the right, so that each fix's columns still hold when it is applied.
  std::sort(fixes.begin(), fixes.end(),
            [](const DiagnosticFix& a, const DiagnosticFix& b) { return a.column > b.column; });
  for (const DiagnosticFix& fix : fixes) {
    const auto from = std::min(static_cast<std::size_t>(fix.column - 1), line.size());
    const auto to = std::clamp(static_cast<std::size_t>(fix.end_column - 1), from, line.size());
    line.replace(from, to - from, fix.text);
  }
  return std::string(trim(line.substr(0, line.find(error_marker))));
}

/// What an ERROR line's AT, HINT and FIX say of `record`, where they are given; empty when
/// it holds all of them.
std::string record_mismatch(const ExpectedError& expected, const DiagnosticRecord& record,
                            const std::string& line) {
  std::string mismatch;
  if (expected.at) {
    const std::string at = std::to_string(record.column) + "-" + std::to_string(record.end_column) +
                           " " + record.message;
    if (at != *expected.at) mismatch += "AT: " + at + "\n";
  }
  if (expected.hint && record.hint != *expected.hint) mismatch += "HINT: " + record.hint + "\n";
  if (expected.fix) {
    const std::string fixed = record.fixes.empty() ? "(no fix)" : fixed_statement(line, record);
    if (fixed != *expected.fix) mismatch += "FIX: " + fixed + "\n";
  }
  return mismatch;
}

AssemblyRun assemble(std::string_view source, Syntax syntax) {
  test::RecordingWriter writer;
  TextSink listing;
  TextSink diagnostics;
  Assembly assembly(source, writer, &listing, diagnostics);
  assembly.set_syntax(syntax);
  AssemblyRun run;
  assembly.record_diagnostics(run.records);
  run.completed = assembly.run() && assembly.state().error_count == 0;
  run.listing = listing.text();
  run.diagnostics = diagnostics.text();
  for (const auto& [address, byte] : writer.bytes) run.object[address] = byte;
  return run;
}

/// The bytes of line `number` (from 1): what the listing shows and what the object holds from
/// the line's address on must both be `expected`.
void check_bytes(std::size_t number, const ListedLine& listed,
                 const std::vector<std::uint8_t>& expected, const AssemblyRun& run,
                 std::vector<std::string>& failures) {
  const std::string where = "line " + std::to_string(number) + ": ";
  if (listed.bytes != expected) {
    failures.push_back(where + "listed " + hex_text(listed.bytes) + ", expected " +
                       hex_text(expected));
    return;
  }
  if (!listed.address || expected.empty()) return;
  std::vector<std::uint8_t> held;
  for (std::uint32_t address = *listed.address; held.size() < expected.size(); ++address) {
    const auto found = run.object.find(address);
    if (found == run.object.end()) break;
    held.push_back(found->second);
  }
  if (held != expected) {
    failures.push_back(where + "the object holds " + hex_text(held) + " from " +
                       address_text(*listed.address) + ", expected " + hex_text(expected));
  }
}

/// Runs every check of one check case; returns what failed, nothing when all hold.
std::vector<std::string> check_source(std::string_view source, Syntax syntax = Syntax::standard) {
  std::vector<std::string> failures;
  if (!source.empty() && !source.ends_with('\n')) {
    failures.push_back("the file must end with a line feed");
  }
  const std::vector<CheckedLine> lines = read_checks(source, failures);
  if (!failures.empty()) return failures;

  bool any_check = false;
  const AssemblyRun base = assemble(program(lines), syntax);
  const auto listed = read_listing(base.listing);
  if (!base.diagnostics.empty() || !base.completed) {
    failures.push_back("without its ERROR lines the file must assemble cleanly, but gives:\n" +
                       base.diagnostics);
  } else if (!listed || listed->size() != lines.size()) {
    failures.push_back("the listing does not give one group of rows per line:\n" + base.listing);
  } else {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!lines[i].bytes) continue;
      any_check = true;
      check_bytes(i + 1, (*listed)[i], *lines[i].bytes, base, failures);
    }
  }

  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].errors.empty()) continue;
    any_check = true;
    std::string expected;
    for (const ExpectedError& error : lines[i].errors) {
      expected += "line: " + std::to_string(i + 1) + ", " + error.message + ".\n";
    }
    const AssemblyRun run = assemble(program(lines, i), syntax);
    if (run.diagnostics != expected) {
      failures.push_back("line " + std::to_string(i + 1) + ": gives\n" + run.diagnostics +
                         "expected\n" + expected);
      continue;
    }
    for (std::size_t e = 0; e < lines[i].errors.size() && e < run.records.size(); ++e) {
      const std::string mismatch =
          record_mismatch(lines[i].errors[e], run.records[e], lines[i].text);
      if (!mismatch.empty()) {
        failures.push_back("line " + std::to_string(i + 1) + ": its record holds\n" + mismatch);
      }
    }
  }
  if (!any_check && failures.empty()) failures.push_back("the file holds no BYTES or ERROR check");
  return failures;
}

const std::filesystem::path checks_dir = TARVIK_CHECKS_DIR;

class CheckCase : public ::testing::TestWithParam<std::string> {};

TEST_P(CheckCase, MeetsItsChecks) {
  std::string source;
  ASSERT_TRUE(read_file(checks_dir / (GetParam() + ".asm"), source)) << GetParam();
  for (const std::string& failure : check_source(source)) {
    ADD_FAILURE() << "checks/" << GetParam() << ".asm, " << failure;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, CheckCase, ::testing::ValuesIn(case_names(checks_dir)),
                         case_test_name);

// The check cases of checks/intel/ are written in the Intel-style syntax (-fsyntax=intel).
const std::filesystem::path intel_checks_dir = checks_dir / "intel";

class IntelCheckCase : public ::testing::TestWithParam<std::string> {};

TEST_P(IntelCheckCase, MeetsItsChecks) {
  std::string source;
  ASSERT_TRUE(read_file(intel_checks_dir / (GetParam() + ".asm"), source)) << GetParam();
  for (const std::string& failure : check_source(source, Syntax::intel)) {
    ADD_FAILURE() << "checks/intel/" << GetParam() << ".asm, " << failure;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, IntelCheckCase, ::testing::ValuesIn(case_names(intel_checks_dir)),
                         case_test_name);

TEST(CheckCases, DirectoryHoldsCases) {
  EXPECT_FALSE(case_names(checks_dir).empty()) << checks_dir;
}

// Each kind of check fails when its expectation is wrong, and a file that checks nothing, or
// spells a marker so that it would be skipped, fails as well.
TEST(CheckRunner, EveryCheckCanFail) {
  struct Row {
    const char* source;
    std::vector<std::string> failures;
  };
  const Row rows[] = {
      {"\tmov a,#5 ; BYTES: 74 05\n", {}},
      {"\tmov a,#5 ; BYTES: 74 06\n", {"line 1: listed 74 05, expected 74 06"}},
      {"\tmov a,#5 ; BYTES: 74\n", {"line 1: listed 74 05, expected 74"}},
      {"\tmov a,#5 ; BYTES: 74 05 00\n", {"line 1: listed 74 05, expected 74 05 00"}},
      {"here: ; BYTES: 00\n", {"line 1: listed (none), expected 00"}},
      {"\tnop ; BYTES:\n", {"line 1: listed 00, expected (none)"}},
      {"\t.db 1,2,3,4,5 ; BYTES: 01 02 03 04 06\n",
       {"line 1: listed 01 02 03 04 05, expected 01 02 03 04 06"}},
      {"\t.db 1,2,3,4 ; BYTES: 01 02 03 04\n\tnop ; BYTES: 00\n", {}},
      {"\tmov a,@r2 ; ERROR: Illegal indirect register: @r2\n", {}},
      {"\tmov a,@r2 ; ERROR: Illegal indirect register: @r3\n",
       {"line 1: gives\nline: 1, Illegal indirect register: @r2.\n"
        "expected\nline: 1, Illegal indirect register: @r3.\n"}},
      {"\tmov a,@r2 ; ERROR: Illegal indirect register\n",
       {"line 1: gives\nline: 1, Illegal indirect register: @r2.\n"
        "expected\nline: 1, Illegal indirect register.\n"}},
      {"\tnop ; ERROR: syntax error\n", {"line 1: gives\nexpected\nline: 1, syntax error.\n"}},
      {"\tsetb 100h.1 ; ERROR: Bit address exceeds 8-bits\n",
       {"line 1: gives\nline: 1, Bit address exceeds 8-bits.\n"
        "line: 1, Invalid bit addressable RAM location.\n"
        "expected\nline: 1, Bit address exceeds 8-bits.\n"}},
      {"\tsetb 100h.1 ; ERROR: Bit address exceeds 8-bits ; ERROR: Invalid bit addressable RAM "
       "location\n",
       {}},
      {"\tmov a,#256 ; BYTES: 74 00\n",
       {"without its ERROR lines the file must assemble cleanly, but gives:\n"
        "line: 1, Expression greater than 8-bits.\n"}},
      {"\tnop\n", {"the file holds no BYTES or ERROR check"}},
      {"",
       {"without its ERROR lines the file must assemble cleanly, but gives:\n"
        "line: 1, syntax error.\n"}},
      {"\tnop ;BYTES: 00\n", {"line 1: a check must be one \"; BYTES:\" or \"; ERROR:\" comment"}},
      {"\tnop ; ERROR: x ; BYTES: 00\n",
       {"line 1: a check must be one \"; BYTES:\" or \"; ERROR:\" comment"}},
      {"\tnop ; BYTES: 00 ; BYTES: 00\n",
       {"line 1: a check must be one \"; BYTES:\" or \"; ERROR:\" comment"}},
      {"\tnop ; BYTES: 0\n", {"line 1: BYTES must be hexadecimal pairs"}},
      {"\tnop ; BYTES: 00 next\n", {"line 1: BYTES must be hexadecimal pairs"}},
      {"\tnop ; ERROR:\n", {"line 1: ERROR needs a message"}},
      {"\tnop ; BYTES: 00", {"the file must end with a line feed"}},
      {"\tmov a #1 ; ERROR: syntax error ; AT: 8-9 expected ',' after the first operand ; HINT: "
       "write 'mov a, #1' ; FIX: mov a, #1\n",
       {}},
      {"\tmov a #1 ; ERROR: syntax error ; AT: 8-8 expected ',' after the first operand\n",
       {"line 1: its record holds\nAT: 8-9 expected ',' after the first operand\n"}},
      {"\tmov a #1 ; ERROR: syntax error ; HINT: write 'mov a,#1'\n",
       {"line 1: its record holds\nHINT: write 'mov a, #1'\n"}},
      {"\tmov a #1 ; ERROR: syntax error ; FIX: mov a,#1\n",
       {"line 1: its record holds\nFIX: mov a, #1\n"}},
      {"\tmov a, @r2 ; ERROR: Illegal indirect register: @r2 ; FIX: mov a, @r0\n",
       {"line 1: its record holds\nFIX: (no fix)\n"}},
      {"\tnop ; HINT: x\n", {"line 1: a check must be one \"; BYTES:\" or \"; ERROR:\" comment"}},
      {"\tnop ; ERROR: x ; AT: 1-1 x ; AT: 1-1 x\n", {"line 1: an ERROR has one AT:"}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(check_source(row.source), row.failures) << row.source;
  }
}

// An ERROR line is left out of the run that checks the bytes, and each ERROR line runs alone:
// the bytes after it keep the addresses they have without it, and one error does not hide
// another.
TEST(CheckRunner, ErrorLinesRunOneAtATime) {
  const char* source =
      "\tmov a,@r2 ; ERROR: Illegal indirect register: @r2\n"
      "\tsjmp @2 ; ERROR: syntax error\n"
      "next:\tsjmp next ; BYTES: 80 FE\n"
      "\t.dw next ; BYTES: 20 00\n";
  EXPECT_EQ(check_source(source), std::vector<std::string>{});
}

// A line's bytes must stand in the object from the line's address on, as well as in its
// listing rows.
TEST(CheckRunner, BytesMustAlsoStandInTheObject) {
  AssemblyRun run;
  run.object = {{0x2000, 0x74}, {0x2001, 0x06}};
  const ListedLine listed{0x2000, {0x74, 0x05}};
  std::vector<std::string> failures;
  check_bytes(1, listed, {0x74, 0x05}, run, failures);
  run.object.erase(0x2001);
  check_bytes(2, listed, {0x74, 0x05}, run, failures);
  run.object[0x2001] = 0x05;
  check_bytes(3, listed, {0x74, 0x05}, run, failures);
  EXPECT_EQ(failures,
            (std::vector<std::string>{"line 1: the object holds 74 06 from 2000h, expected 74 05",
                                      "line 2: the object holds 74 from 2000h, expected 74 05"}));
}

// The listing is read back row by row: continuation rows, lines without an address, and rows
// of any other shape, which make the check fail rather than read wrong bytes.
TEST(CheckRunner, ReadsTheListingBackLineByLine) {
  const auto listed = read_listing(
      "2000: 01 02 03 04 \n"
      "      05             \t.db 1,2,3,4,5\n"
      "                    here:\n"
      "2005: 01 02 03 04 \n"
      "                    \t.db 1,2,3,4\n");
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 3u);
  EXPECT_EQ((*listed)[0].address, 0x2000u);
  EXPECT_EQ((*listed)[0].bytes, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ((*listed)[1].address, std::nullopt);
  EXPECT_TRUE((*listed)[1].bytes.empty());
  EXPECT_EQ((*listed)[2].address, 0x2005u);
  EXPECT_EQ((*listed)[2].bytes, (std::vector<std::uint8_t>{1, 2, 3, 4}));

  EXPECT_FALSE(read_listing("2000: 01 02 03 04 \n"));               // continuation missing
  EXPECT_FALSE(read_listing("2000: 01 02 03 04 \n2004: 05  x\n"));  // address on a continuation
  EXPECT_FALSE(read_listing("20G0: 00           nop\n"));
  EXPECT_FALSE(read_listing("2000: 00           nop"));  // no final line feed
}

}  // namespace
}  // namespace tarvik
