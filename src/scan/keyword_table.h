#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarvik {

/// A reserved word: its token kind and, for a mnemonic, its opcode list.
struct KeywordEntry {
  std::string_view name;  ///< Lower case.
  int token;
  std::uint8_t opcode_count;
  std::array<std::uint8_t, 18> opcodes;
};

/// The 66 reserved words in ascending compare_nocase order.
extern const std::array<KeywordEntry, 66> keyword_table;

/// The longest reserved words have five letters.
inline constexpr std::size_t longest_keyword = 5;

/// Binary search of keyword_table, without regard to letter case; nullptr when not reserved.
/// A NUL ends the word.
const KeywordEntry* find_keyword(std::string_view word);

}  // namespace tarvik
