#include "scan/keyword_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "scan/symbol_table.h"
#include "scan/token.h"

namespace tarvik {
namespace {

using namespace std::string_view_literals;

TEST(KeywordTable, IsStrictlyAscendingSoTheSearchCanFindEveryWord) {
  for (std::size_t i = 1; i < keyword_table.size(); ++i) {
    SCOPED_TRACE(std::string(keyword_table[i].name));
    EXPECT_LT(compare_nocase(keyword_table[i - 1].name, keyword_table[i].name), 0);
  }
}

TEST(KeywordTable, FortyFourWordsAreMnemonics) {
  int mnemonics = 0;
  for (const KeywordEntry& entry : keyword_table) {
    mnemonics += entry.token >= TK_ACALL && entry.token <= TK_XRL;
  }
  EXPECT_EQ(mnemonics, 44);
  const KeywordEntry* nop = find_keyword("nop");
  ASSERT_NE(nop, nullptr);
  EXPECT_EQ(nop->token, TK_NOP);
}

TEST(FindKeyword, FindsEveryEntryInAnyCase) {
  for (const KeywordEntry& entry : keyword_table) {
    std::string upper(entry.name);
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    SCOPED_TRACE(upper);
    EXPECT_EQ(find_keyword(entry.name), &entry);
    EXPECT_EQ(find_keyword(upper), &entry);
  }
}

TEST(FindKeyword, ReturnsTheEntryOfTheWord) {
  // The entry is told by what it holds: its word in lower case and its token. Two words that
  // share a token (db and byte) each find their own entry.
  struct Row {
    const char* word;
    std::string_view name;
    int token;
  };
  const Row rows[] = {
      {"a", "a", TK_A},          {"xrl", "xrl", TK_XRL},    {"ljmp", "ljmp", TK_LJMP},
      {"Mov", "mov", TK_MOV},    {"R7", "r7", TK_R7},       {"r0", "r0", TK_R0},
      {"DB", "db", TK_BYTE},     {"byte", "byte", TK_BYTE}, {"dw", "dw", TK_WORD},
      {"WORD", "word", TK_WORD}, {"Reti", "reti", TK_RETI}, {"dptr", "dptr", TK_DPTR},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.word);
    const KeywordEntry* entry = find_keyword(row.word);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, row.name);
    EXPECT_EQ(entry->token, row.token);
    // An entry of the table itself, not a copy that happens to hold the same.
    EXPECT_TRUE(
        std::ranges::any_of(keyword_table, [entry](const KeywordEntry& e) { return &e == entry; }));
  }
}

TEST(FindKeyword, WordsThatAreNotReservedAreNotFound) {
  // Prefixes and extensions of keywords, register-like names, and words that sort before the
  // first or after the last entry.
  const char* const words[] = {"movcx", "r01", "adds", "r8", "acc", "cy", "b",  "mo",
                               "zz",    "_x",  "xrls", "",   "0",   "@",  "a_", "xrl0"};
  for (const char* word : words) {
    SCOPED_TRACE(word);
    EXPECT_EQ(find_keyword(word), nullptr);
  }
}

TEST(FindKeyword, AgreesWithCompareNocaseAroundTheLongestKeyword) {
  // Five characters is the longest keyword; a NUL ends a word for compare_nocase, so a longer
  // word with a NUL among its first six characters can still be a keyword.
  const std::string_view words[] = {"acall", "ACALLs",  "lcall_",     "setb0",      "movx",
                                    "movxx", "a\0b"sv,  "xchd\0zz"sv, "lcall\0x"sv, "lcallx\0"sv,
                                    "\0"sv,  "mov\xC3", "\xFF"};
  for (const std::string_view word : words) {
    SCOPED_TRACE(std::string(word));
    const KeywordEntry* expected = nullptr;
    for (const KeywordEntry& entry : keyword_table) {
      if (compare_nocase(word, entry.name) == 0) expected = &entry;
    }
    EXPECT_EQ(find_keyword(word), expected);
  }
}

}  // namespace
}  // namespace tarvik

namespace tarvik {
namespace {

// The lookup is a hash: it must agree with a plain search of the table on every short word,
// and on every word one character away from a keyword, where a wrong slot would show.
TEST(FindKeyword, AgreesWithASearchOfTheTableOnShortAndNearWords) {
  const auto searched = [](std::string_view word) -> const KeywordEntry* {
    for (const KeywordEntry& entry : keyword_table) {
      if (compare_nocase(word, entry.name) == 0) return &entry;
    }
    return nullptr;
  };
  const std::string chars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
  std::vector<std::string> words;
  for (const char a : chars) {
    words.emplace_back(1, a);
    for (const char b : chars) {
      words.push_back(std::string{a, b});
      for (const char c : chars) words.push_back(std::string{a, b, c});
    }
  }
  for (const KeywordEntry& entry : keyword_table) {
    for (std::size_t i = 0; i < entry.name.size(); ++i) {
      for (const char c : chars) {
        std::string near(entry.name);
        near[i] = c;
        words.push_back(near);
      }
    }
  }
  int mismatches = 0;
  for (const std::string& word : words) {
    if (find_keyword(word) != searched(word)) {
      ADD_FAILURE() << "word " << word;
      if (++mismatches == 10) break;
    }
  }
}

}  // namespace
}  // namespace tarvik
