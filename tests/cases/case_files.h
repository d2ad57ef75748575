// The file plumbing that the case runners share: the update switch, finding the cases of a
// folder, reading and rewriting a file whole, naming a test after its case, and showing where
// two texts part.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// Whether TARVIK_UPDATE_CASES=1 asks the runners to rewrite the expected files.
inline bool update_requested() {
  const char* value = std::getenv("TARVIK_UPDATE_CASES");
  return value != nullptr && std::string_view(value) == "1";
}

/// The stems of the .asm files directly in `dir`, sorted; none when `dir` does not exist.
inline std::vector<std::string> case_names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  if (!std::filesystem::is_directory(dir)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == ".asm") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

/// Reads the whole file into `text`; false when it cannot be opened.
inline bool read_file(const std::filesystem::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

/// Makes the file hold exactly `text`, leaving it untouched when it already does; false when
/// it cannot be written.
inline bool write_file(const std::filesystem::path& path, std::string_view text) {
  std::string present;
  if (read_file(path, present) && present == text) return true;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return out.good();
}

/// A test name for a case: its stem with every character that GoogleTest refuses made '_'.
inline std::string case_test_name(const ::testing::TestParamInfo<std::string>& info) {
  std::string id = info.param;
  for (char& c : id) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return id;
}

/// One line of text as a C string literal would spell it, so that blanks at its end, tabs and
/// carriage returns can be seen.
inline std::string visible(std::string_view line) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text = "\"";
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\t') {
      text += "\\t";
    } else if (c == '\r') {
      text += "\\r";
    } else if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      text += "\\x";
      text += digits[byte >> 4];
      text += digits[byte & 0xFu];
    } else {
      text += c;
    }
  }
  return text + "\"";
}

/// Where `actual` first departs from `expected`: the line and column (from 1) and both lines
/// there, or the line at which one text ends while the other goes on. Empty when they are equal.
inline std::string first_difference(std::string_view expected, std::string_view actual) {
  if (expected == actual) return {};
  const auto mismatch =
      std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  const auto at = static_cast<std::size_t>(mismatch.first - expected.begin());
  const std::size_t line_start = expected.rfind('\n', at == 0 ? 0 : at - 1);
  const std::size_t begin = at == 0 || line_start == std::string_view::npos ? 0 : line_start + 1;
  const auto line_number =
      1 + static_cast<std::size_t>(std::count(expected.begin(), expected.begin() + begin, '\n'));
  const auto line_of = [begin](std::string_view text) {
    if (begin >= text.size()) return std::string("(end of text)");
    return visible(text.substr(begin, text.find('\n', begin) - begin)) +
           (text.find('\n', begin) == std::string_view::npos ? " (no line feed)" : "");
  };
  return "first difference at line " + std::to_string(line_number) + ", column " +
         std::to_string(at - begin + 1) + "\n  expected: " + line_of(expected) +
         "\n  actual:   " + line_of(actual);
}

}  // namespace tarvik
