// The in-process assembler against hostile sources, in every object format: what it must still
// deliver byte for byte, how it stops on input no machine should see, and that a run after any
// abort starts as clean as the first.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assemble/assembly.h"
#include "assemble/recording_writer.h"
#include "base/text_sink.h"
#include "driver/in_memory.h"
#include "output/format_registry.h"
#include "output/object_writer.h"

namespace {

using tarvik::test::Placed;
using tarvik::test::RecordingWriter;

// Takes upper-case digits only: 'a' to 'f' give -1, which record_fields turns into a malformed
// record, so lower-case output fails the tests.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// The bytes of one record line after its first `skip` characters; nullopt if not hexadecimal.
std::optional<std::vector<std::uint8_t>> record_fields(std::string_view line, std::size_t skip) {
  // The size is compared first because the subtraction is unsigned and would wrap on a line
  // shorter than `skip`. The even count keeps line[i + 1] in range in the loop below.
  if (line.size() < skip || (line.size() - skip) % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> fields;
  for (std::size_t i = skip; i < line.size(); i += 2) {
    const int high = hex_digit(line[i]);
    const int low = hex_digit(line[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // Two digits make one byte, high digit first: "FC" gives 15 * 16 + 12 = 252.
    fields.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return fields;
}

// Splits without copying: the views point into `text`, which must outlive them. A final newline
// adds no empty line, so "a\nb\n" gives two, and the last element is then the last record.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    // An unterminated last line ends the loop here. Going on would compute npos + 1, which wraps
    // to 0, remove nothing and repeat the same line forever.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

/// Decodes Intel HEX as the format defines it; any malformed record, a bad checksum or a
/// missing end-of-file record is a test failure.
Placed decode_intel_hex(std::string_view text) {
  Placed bytes;
  const std::vector<std::string_view> lines = lines_of(text);
  EXPECT_TRUE(text.ends_with(":00000001FF\n")) << "no end-of-file record at the end";
  // The last line is left out because the end-of-file record was checked above. Writing the bound
  // as n + 1 also keeps an empty text from wrapping below zero.
  for (std::size_t n = 0; n + 1 < lines.size(); ++n) {
    const std::string_view line = lines[n];
    const auto fields = line.starts_with(':') ? record_fields(line, 1) : std::nullopt;
    // Five bytes are the least a record can have: count, two address bytes, type and checksum. The
    // fixed indexes below rely on it.
    if (!fields || fields->size() < 5) {
      ADD_FAILURE() << "malformed record: " << line;
      break;
    }
    unsigned sum = 0;
    for (std::uint8_t b : *fields) sum += b;
    // The sum includes the checksum byte, so a right record adds up to 0 in its low eight bits: 00
    // 00 00 01 FF gives 0x100.
    EXPECT_EQ(sum & 0xFF, 0u) << "checksum of " << line;
    const std::size_t count = (*fields)[0];
    EXPECT_EQ(fields->size(), count + 5) << line;
    EXPECT_EQ((*fields)[3], 0) << "data record expected: " << line;
    const std::uint32_t address = (std::uint32_t{(*fields)[1]} << 8) | (*fields)[2];
    // The expectations above report a wrong count but do not stop, so the second condition keeps a
    // count larger than the record from reading past its end.
    for (std::size_t i = 0; i < count && 4 + i < fields->size(); ++i)
      bytes.emplace_back(address + static_cast<std::uint32_t>(i), (*fields)[4 + i]);
  }
  return bytes;
}

/// Decodes Motorola S-records of one variant (2, 3 or 4: S1, S2 or S3 data records): the
/// header first, the variant's terminator last, every checksum right.
Placed decode_s_records(std::string_view text, int variant) {
  Placed bytes;
  const std::vector<std::string_view> lines = lines_of(text);
  const std::string terminators[] = {"S9030000FC", "S804000000FB", "S70500000000FA"};
  EXPECT_TRUE(text.starts_with("S0030000FC\n")) << "no header record";
  // The index holds only for variants 2 to 4, which pick the S9, S8 and S7 terminators in that
  // order.
  EXPECT_TRUE(text.ends_with(terminators[variant - 2] + "\n")) << "no terminator record";
  // The variant number is also the number of address bytes, and one more than the digit of the
  // data record: variant 2 reads S1 records with two address bytes.
  const std::size_t address_length = static_cast<std::size_t>(variant);
  const char data_type = static_cast<char>('0' + variant - 1);
  for (std::size_t n = 1; n + 1 < lines.size(); ++n) {
    const std::string_view line = lines[n];
    const bool data = line.size() > 2 && line[0] == 'S' && line[1] == data_type;
    const auto fields = data ? record_fields(line, 2) : std::nullopt;
    if (!fields || fields->size() < address_length + 2) {
      ADD_FAILURE() << "malformed record: " << line;
      break;
    }
    unsigned sum = 0;
    for (std::uint8_t b : *fields) sum += b;
    // Here the sum with the checksum must end in 0xFF, not 0 as in Intel HEX: the header's 03 00
    // 00 FC adds up to 0xFF.
    EXPECT_EQ(sum & 0xFF, 0xFFu) << "checksum of " << line;
    // The count byte covers what follows it, address, data and checksum, hence the size less one.
    EXPECT_EQ((*fields)[0], fields->size() - 1) << line;
    std::uint32_t address = 0;
    for (std::size_t i = 0; i < address_length; ++i) address = (address << 8) | (*fields)[1 + i];
    // Data starts after the count and the address, and i + 1 stops before the checksum. The
    // address moves on by one for each byte.
    for (std::size_t i = 1 + address_length; i + 1 < fields->size(); ++i)
      bytes.emplace_back(address++, (*fields)[i]);
  }
  return bytes;
}

/// The object decoded back into placed bytes, for the formats whose layout is a standard one.
std::optional<Placed> decode_object(std::string_view format, std::string_view object) {
  if (format == "hex") return decode_intel_hex(object);
  if (format == "srec2") return decode_s_records(object, 2);
  if (format == "srec3") return decode_s_records(object, 3);
  if (format == "srec4") return decode_s_records(object, 4);
  // A format without a decoder here gives nullopt, and the callers then skip the comparison of
  // bytes.
  return std::nullopt;
}

// Lays `bytes` at consecutive addresses from `address`. The cast keeps a char such as '\x80' from
// turning negative where char is signed.
Placed placed(std::uint32_t address, std::string_view bytes) {
  Placed out;
  for (char c : bytes) out.emplace_back(address++, static_cast<std::uint8_t>(c));
  return out;
}

/// A .db line of `count` one-digit items; their bytes are appended to `bytes`.
std::string db_line(std::size_t count, std::string& bytes) {
  std::string line = "\t.db ";
  for (std::size_t i = 0; i < count; ++i) {
    // The digit goes into the source as a character and into `bytes` as its value, 0 to 9, so item
    // 12 is written as 2 and expected as byte 2.
    const char digit = static_cast<char>(i % 10);
    if (i != 0) line += ',';
    line += static_cast<char>('0' + digit);
    bytes += digit;
  }
  return line + "\n";
}

// A source that must assemble without a diagnostic, with the bytes it must place, in the order
// they are emitted.
struct LargeOutput {
  const char* name;
  std::string source;
  Placed bytes;
};

std::vector<LargeOutput> large_outputs() {
  std::vector<LargeOutput> rows;
  std::string bytes;
  std::string source = db_line(35000, bytes);
  rows.push_back({"seventy_thousand_character_line", source, placed(0x2000, bytes)});

  // db_line appends, so the bytes of the row before have to be cleared first.
  bytes.clear();
  // 0xFFFF bytes from address 0 fill 0 to 0xFFFE and leave the location counter at 0xFFFF. One
  // more byte would push it beyond 16 bits and stop the run.
  source = "\t.org 0\n" + db_line(0xFFFF, bytes);
  rows.push_back({"all_of_memory_but_the_last_address", source, placed(0, bytes)});

  // Ten strings of the longest length in one line: more bytes than a listing line holds.
  bytes.clear();
  source = "\t.db ";
  for (int i = 0; i < 10; ++i) {
    const std::string text(119, static_cast<char>('A' + i));
    source += (i ? ",\"" : "\"") + text + "\"";
    bytes += text;
  }
  rows.push_back({"strings_beyond_the_listing_buffer", source + "\n", placed(0x2000, bytes)});

  // Fourteen data bytes and the nop take 0xFFF0 to 0xFFFE. The escapes are octal, so \16 is 14,
  // and the length 15 is given because the nop's zero byte would otherwise end the string early.
  rows.push_back({"top_of_memory", "\t.org 0FFF0h\n\t.db 1,2,3,4,5,6,7,8,9,10,11,12,13,14\n\tnop\n",
                  placed(0xFFF0, std::string("\1\2\3\4\5\6\7\10\11\12\13\14\15\16\0", 15))});
  // A repetition whose text runs far beyond the number of its lines makes every one of them.
  rows.push_back({"long_lines_repeated",
                  "\t.rept 30000\n\tnop ; " + std::string(100, 'x') + "\n\t.endm\n",
                  placed(0x2000, std::string(30000, '\0'))});
  // The sjmp ends at 0x2004 and goes back to 0x2000, an offset of -4, which is the final 0xFC.
  rows.push_back({"carriage_returns_are_blanks",
                  "start:\r\n\tmov\ra,#12h\r\n\r\n\tsjmp start ; back\r\n",
                  placed(0x2000, "\x74\x12\x80\xFC")});
  return rows;
}

// A run into a RecordingWriter checks the placed bytes without any object format and supplies the
// listing that the run in each format must then reproduce.
TEST(HostileSource, LargeOutputsLoseNoByteInAnyFormat) {
  for (const LargeOutput& row : large_outputs()) {
    SCOPED_TRACE(row.name);
    RecordingWriter recorder;
    tarvik::TextSink listing;
    tarvik::TextSink diagnostics;
    tarvik::Assembly assembly(row.source, recorder, &listing, diagnostics);
    EXPECT_TRUE(assembly.run());
    EXPECT_EQ(diagnostics.text(), "");
    // EXPECT_TRUE on the comparison makes a failure print the two sizes instead of tens of
    // thousands of pairs.
    EXPECT_TRUE(recorder.bytes == row.bytes)
        << recorder.bytes.size() << " bytes placed, " << row.bytes.size() << " expected";

    for (const tarvik::OutputFormat& format : tarvik::output_formats) {
      SCOPED_TRACE(format.name);
      const tarvik::AssembleResult result =
          tarvik::assemble_in_memory(row.source, std::string(format.name));
      EXPECT_TRUE(result.completed);
      EXPECT_EQ(result.exit_status, 0);
      EXPECT_EQ(result.diagnostics, "");
      EXPECT_EQ(result.listing, listing.text());
      if (const auto decoded = decode_object(format.name, result.object)) {
        EXPECT_TRUE(*decoded == row.bytes) << decoded->size() << " bytes decoded";
      }
    }
  }
}

// A source that must stop the run before it completes, with the exact diagnostics text expected.
struct FatalSource {
  const char* name;
  std::string source;
  std::string diagnostics;
};

// Each level opens one parenthesis and adds one minus, on alternating sides: two levels give
// "-((-1))".
std::string alternating(std::size_t levels) {
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text += (i % 2 == 0) ? "-(" : "(-";
  return text + "1" + std::string(levels, ')');
}

std::vector<FatalSource> fatal_sources() {
  const std::string parens = std::string(100000, '(') + "1" + std::string(100000, ')');
  const std::string minus = std::string(100000, '-') + "1";
  const std::string overflow = "yacc stack overflow.\n";
  const std::string too_long = "String constant longer than 120 bytes.\n";
  std::string twenty_nops;
  for (int i = 0; i < 20; ++i) twenty_nops += "\tnop\n";
  return {
      {"parentheses_in_db", "\t.db " + parens + "\n", "line: 1, " + overflow},
      {"minus_in_dw", "\tnop\n\t.dw " + minus + "\n", "line: 2, " + overflow},
      {"minus_and_parentheses_in_immediate", "\tmov a,#" + alternating(50000) + "\n",
       "line: 1, " + overflow},
      {"parentheses_in_org", "\tnop\n\t.org " + parens + "\n", "line: 2, " + overflow},
      {"minus_in_equ", "\t.equ x, " + minus + "\n", "line: 1, " + overflow},
      {"parentheses_in_a_branch_target", "\tsjmp " + parens + "\n", "line: 1, " + overflow},
      {"parentheses_left_open", "\t.db " + std::string(100000, '(') + "\n", "line: 1, " + overflow},
      {"long_string_in_db", "\t.db \"" + std::string(10000, 's') + "\"\n", "line: 1, " + too_long},
      {"long_string_never_closed", "\tnop\n\t.db \"" + std::string(10000, 's'),
       "line: 2, " + too_long},
      {"long_string_as_an_operand", "\tmov a,\"" + std::string(10000, 's') + "\"\n",
       "line: 1, " + too_long},
      {"long_line_of_escapes", "\t.db \"" + std::string(5000, '\\') + "\"\n",
       "line: 1, " + too_long},
      {"repetition_beyond_the_lines_limit", "\t.rept 60000\n" + twenty_nops + "\t.endm\n",
       "line: 22, Macro expansions give more than 1000000 lines.\n"},
      {"repetition_beyond_the_text_limit",
       "\t.rept 60000\n\tnop ; " + std::string(300, 'x') + "\n\t.endm\n",
       "line: 3, REPT gives more than 16 MB of text.\n"},
  };
}

TEST(HostileSource, FatalSourcesStopWithTheirMessageInAnyFormat) {
  // The nullopt entry runs the default format, whose object is decoded below as Intel HEX.
  std::vector<std::optional<std::string>> formats = {std::nullopt};
  for (const tarvik::OutputFormat& format : tarvik::output_formats)
    formats.emplace_back(std::string(format.name));

  for (const FatalSource& row : fatal_sources()) {
    SCOPED_TRACE(row.name);
    for (const auto& format : formats) {
      for (bool with_listing : {true, false}) {
        SCOPED_TRACE(format.value_or("(default)") + (with_listing ? " listed" : " unlisted"));
        const tarvik::AssembleResult result =
            tarvik::assemble_in_memory(row.source, format, std::nullopt, with_listing);
        EXPECT_FALSE(result.completed);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.diagnostics, row.diagnostics);
        // Every row stops in the first pass, which lists nothing and emits nothing.
        EXPECT_EQ(result.listing, "");
        // The object need not be an empty string: the decoders still expect the closing record,
        // and for S-records the header, so an aborted run must leave a well-formed file without
        // data.
        if (const auto decoded = decode_object(format.value_or("hex"), result.object)) {
          EXPECT_TRUE(decoded->empty());
        }
      }
    }
  }
}

TEST(HostileSource, RunAfterAnyAbortStartsClean) {
  // The labels `start` and `table` are used before they are defined, and the code sets its own
  // origin. A symbol left over from an earlier run would show up as a redefinition or a changed
  // byte.
  const std::string clean =
      "\t.org 0\n\tljmp start\n\t.org 100h\nstart:\tmov dptr,#table\n"
      "loop:\tmovx a,@dptr\n\tdjnz r2,loop\n\tsjmp loop\n"
      "table:\t.db \"text\", 0\n\t.dw start, table\n";
  // This run is the reference for the comparisons below, so ASSERT ends the test if it fails.
  const tarvik::AssembleResult fresh = tarvik::assemble_in_memory(clean);
  ASSERT_TRUE(fresh.completed) << fresh.diagnostics;
  ASSERT_EQ(fresh.exit_status, 0);

  // Aborts in either pass, from the lexer, the parser, the counter and the symbol table, and
  // runs that end with counted errors.
  std::vector<std::string> failing = {"\tnop $\n", "\tljmp nowhere\n", "\t.org 0FFFFh\n\tnop\n",
                                      "x:\nx:\n",  "\t.db 300\n",      "\t.db 1/0\n"};
  for (const FatalSource& row : fatal_sources()) failing.push_back(row.source);

  // The clean source runs directly after each failing one, so a difference points to the source
  // named in the trace.
  for (const std::string& source : failing) {
    // Some sources are over a hundred thousand characters long, so the trace shows only the first
    // 40.
    SCOPED_TRACE(source.substr(0, 40));
    EXPECT_EQ(tarvik::assemble_in_memory(source).exit_status, 1);
    const tarvik::AssembleResult again = tarvik::assemble_in_memory(clean);
    EXPECT_EQ(again.object, fresh.object);
    EXPECT_EQ(again.listing, fresh.listing);
    EXPECT_EQ(again.diagnostics, fresh.diagnostics);
    EXPECT_EQ(again.exit_status, fresh.exit_status);
  }
}

}  // namespace
