#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarvik {

/// A reserved word and the token kind that the lexer returns for it.
struct KeywordEntry {
  std::string_view name;  ///< Lower case.
  int token;
};

/// The 66 reserved words in ascending compare_nocase order.
extern const std::array<KeywordEntry, 66> keyword_table;

/// The directives whose words are names after their period, not reserved words: they may
/// name symbols too.
enum class SourceDirective : std::uint8_t { none, include, if_block, else_block, endif_block };
struct SourceDirectiveWord {
  std::string_view name;  ///< Lower case.
  SourceDirective directive;
};
inline constexpr std::array<SourceDirectiveWord, 4> source_directive_words = {{
    {"include", SourceDirective::include},
    {"if", SourceDirective::if_block},
    {"else", SourceDirective::else_block},
    {"endif", SourceDirective::endif_block},
}};
/// The source directive that `word` names, without regard to letter case; none for any other.
SourceDirective find_source_directive(std::string_view word);

/// The longest reserved words have five letters.
inline constexpr std::size_t longest_keyword = 5;

/// The entry of a reserved word, without regard to letter case; nullptr when not reserved.
/// A NUL ends the word.
const KeywordEntry* find_keyword(std::string_view word);

/// A word of up to five characters as one number, for a caller that builds it while it reads
/// the word: starting from 0, `key = (key << 8) | c` for each upper-cased character c, then
/// keyword_key(key, length).
constexpr std::uint64_t keyword_key(std::uint64_t key, std::size_t length) {
  return key << (8 * (longest_keyword - length));
}
/// find_keyword for a word given its keyword_key.
const KeywordEntry* find_keyword_key(std::uint64_t key);

}  // namespace tarvik
