#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tarvik {

/// A reserved word and the token kind that the lexer returns for it.
struct KeywordEntry {
  std::string_view name;  ///< Lower case.
  int token;
};

/// The 66 reserved words in ascending compare_nocase order.
extern const std::array<KeywordEntry, 66> keyword_table;

/// The longest reserved words have five letters.
inline constexpr std::size_t longest_keyword = 5;

/// Binary search of keyword_table, without regard to letter case; nullptr when not reserved.
/// A NUL ends the word.
const KeywordEntry* find_keyword(std::string_view word);

}  // namespace tarvik
