/*
 * Reads the text files that accompany a program: an Intel HEX object into a code image, a symbol
 * file into named values, and a listing into a map of source lines. Each reader cuts its text at
 * newlines and works through it once. The HEX reader stops at the first bad record, while the
 * other two pass over what does not fit. The per-address texts are a flattened form of the listing
 * map, so both views of a listing follow the same row rules.
 */
#include "simulate/program_files.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/source_chars.h"
#include "base/text_sink.h"

namespace tarvik {

namespace {

// Gives -1 for any other character, so callers test the sign before they use the value.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string two_digits(std::uint8_t value) {
  char text[2];
  put_hex_pair(text, value);
  return {text, 2};
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

// Each record is stored as soon as it passes its checks, so an error further down leaves the
// earlier records in `code`; the caller must discard them.
std::string load_intel_hex(std::string_view text, std::uint8_t* code) {
  std::size_t line_number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = trim(text.substr(0, end));
    // The last line may lack a newline. Without the test for npos, `end + 1` would wrap to 0,
    // nothing would be removed and the loop would not end.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Blank lines are counted before they are skipped, so the number in a message matches the
    // file.
    ++line_number;
    const std::string where = "line " + std::to_string(line_number) + ": ";
    if (line.empty()) continue;
    if (line.front() != ':') return where + "a record starts with ':'";
    line.remove_prefix(1);
    // Ten digits are the five bytes every record has: count, two of address, type and checksum.
    // This makes the fixed indices below valid, and the even length does the same for `line[i +
    // 1]`.
    if (line.size() % 2 != 0 || line.size() < 10) return where + "the record is cut short";
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < line.size(); i += 2) {
      const int high = hex_digit(line[i]);
      const int low = hex_digit(line[i + 1]);
      if (high < 0 || low < 0) return where + "a record holds hexadecimal digits only";
      bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    const std::size_t count = bytes[0];
    if (bytes.size() != count + 5) return where + "the byte count does not fit the record";
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) sum += bytes[i];
    // The checksum brings the sum of all bytes to 0 modulo 256. For 02 00 00 00 80 FE the sum is
    // 0x180, so 0x80 is expected.
    const unsigned expected = (0u - sum) & 0xFFu;
    if (bytes.back() != expected) {
      return where + "checksum is " + two_digits(bytes.back()) + "h, should be " +
             two_digits(static_cast<std::uint8_t>(expected)) + "h";
    }
    const unsigned address = static_cast<unsigned>(bytes[1] << 8 | bytes[2]);
    switch (bytes[3]) {
      case 0x00:
        // The mask keeps the write inside the 64 KB: two bytes at 0xFFFF go to 0xFFFF and 0x0000.
        for (std::size_t i = 0; i < count; ++i) code[(address + i) & 0xFFFFu] = bytes[4 + i];
        break;
      case 0x01:
        // Whatever follows the end record is neither read nor checked.
        return {};
      case 0x02:
      case 0x03:
      case 0x04:
      case 0x05:
        break;
      default:
        return where + "unknown record type " + two_digits(bytes[3]) + "h";
    }
  }
  return {};
}

std::vector<ProgramSymbol> read_symbol_file(std::string_view text) {
  std::vector<ProgramSymbol> symbols;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // VALUE KIND NAME FILE:LINE, separated by blanks.
    std::vector<std::string_view> fields;
    while (!line.empty()) {
      const std::size_t blank = line.find(' ');
      fields.push_back(line.substr(0, blank));
      // Trimming the rest removes a run of blanks, so no empty field arises between two names.
      line = trim(line.substr(blank == std::string_view::npos ? line.size() : blank));
    }
    if (fields.size() != 4) continue;
    std::uint32_t value = 0;
    // Eight digits are the most that fit 32 bits. A bad digit counts as 0 in the loop, and the
    // line is rejected after it.
    bool digits = !fields[0].empty() && fields[0].size() <= 8;
    for (const char c : fields[0]) {
      const int digit = hex_digit(c);
      if (digit < 0) digits = false;
      value = value << 4 | static_cast<std::uint32_t>(digit < 0 ? 0 : digit);
    }
    if (!digits) continue;
    symbols.push_back({std::string(fields[2]), std::string(fields[1]), value});
  }
  return symbols;
}

namespace {

/// An instruction's text from the source part of a listing row: without label, comment and
/// surplus blanks; empty for a directive or a line with no statement.
std::string instruction_text(std::string_view source) {
  const std::size_t comment = source.find(';');
  if (comment != std::string_view::npos) source = source.substr(0, comment);
  // Drop a label: a name and a colon before the first blank.
  const std::size_t colon = source.find(':');
  // The test for blanks and quotes keeps a colon in an operand from passing for a label's: "L1:
  // NOP" loses its label, but MOV A,#':' stays whole.
  if (colon != std::string_view::npos &&
      source.substr(0, colon).find_first_of(" \t'\"") == std::string_view::npos) {
    source.remove_prefix(colon + 1);
  }
  source = trim(source);
  if (source.empty() || source.front() == '.') return {};
  std::string compact;
  bool blank = false;
  for (const char c : source) {
    if (c == ' ' || c == '\t') {
      blank = true;
      continue;
    }
    // A blank is written only when another character follows, so a run shrinks to one and none is
    // left at the end.
    if (blank && !compact.empty()) compact.push_back(' ');
    blank = false;
    compact.push_back(c);
  }
  return compact;
}

}  // namespace

std::vector<ListedLine> read_listing_map(std::string_view text) {
  // A row: the address as four hexadecimal digits and ": " (or six blanks), four byte fields
  // of three columns from column 6, a blank and the source from column 19. Only the last row
  // of a line carries its source, so every other row is exactly 18 columns long.
  constexpr std::size_t source_column = 19;
  std::vector<ListedLine> lines;
  ListedLine line;
  bool first_row = true;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view row = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Only a line's first row sets the address; a later row would replace the start with the
    // address of its own bytes.
    if (first_row && row.size() >= 6 && row[4] == ':' && row[5] == ' ') {
      unsigned address = 0;
      bool valid = true;
      for (std::size_t i = 0; i < 4; ++i) {
        const int digit = hex_digit(row[i]);
        valid = valid && digit >= 0;
        address = address << 4 | static_cast<unsigned>(digit < 0 ? 0 : digit);
      }
      line.has_address = valid;
      line.address = static_cast<std::uint16_t>(valid ? address : 0);
    }
    // The fields start at columns 6, 9, 12 and 15, and the count adds up over all rows of the
    // line.
    for (std::size_t field = 6; field + 1 < source_column - 1 && field + 1 < row.size();
         field += 3) {
      if (hex_digit(row[field]) >= 0 && hex_digit(row[field + 1]) >= 0) ++line.byte_count;
    }
    if (row.size() < source_column) {
      first_row = false;
      continue;
    }
    // A line of a macro's expansion is marked with '+' and follows the line of the call.
    const bool expanded = row[source_column] == '+' && !lines.empty();
    // An instruction has one to three bytes, so a longer line is data. A directive that lays down
    // as few passes here, but instruction_text returns nothing for it.
    if (line.has_address && line.byte_count > 0 && line.byte_count <= 3) {
      line.instruction = instruction_text(row.substr(source_column + (expanded ? 1 : 0)));
    }
    if (!expanded) {
      lines.push_back(std::move(line));
    } else if (!line.instruction.empty()) {
      // Joining the call's element instead of adding one keeps element i on source line i + 1.
      lines.back().expansion.push_back({line.address, std::move(line.instruction)});
    }
    // The move leaves the address and byte count standing, and the next line would add to them.
    line = ListedLine{};
    first_row = true;
  }
  return lines;
}

std::vector<std::string> read_listing_lines(std::string_view text) {
  std::vector<std::string> lines(0x10000);
  for (ListedLine& line : read_listing_map(text)) {
    // Lines without an instruction must not write: their address may be the default 0 or shared
    // with an instruction, whose text they would erase.
    if (!line.instruction.empty()) lines[line.address] = std::move(line.instruction);
    for (ListedInstruction& expanded : line.expansion) {
      lines[expanded.address] = std::move(expanded.text);
    }
  }
  return lines;
}

}  // namespace tarvik
