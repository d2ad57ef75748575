// The Intel-style syntax's own words: found in any letter case, the first and last of each
// letter's run and the longest among them; names that only begin or end like one are names.
#include "scan/intel_words.h"

#include <gtest/gtest.h>

#include <string_view>

#include "scan/token.h"

namespace {

TEST(IntelWords, EachWordIsFoundInAnyCase) {
  struct Row {
    std::string_view word;
    int token;
  };
  const Row rows[] = {
      {"and", tarvik::TK_AND},
      {"AT", tarvik::TK_AT},
      {"Bseg", tarvik::TK_BSEG},
      {"call", tarvik::TK_CALL},
      {"ELSE", tarvik::TK_ELSE},
      {"elseif", tarvik::TK_ELSEIF},
      {"ElseIfNDef", tarvik::TK_ELSEIFNDEF},
      {"ELSEIFDIF", tarvik::TK_ELSEIFDIF},
      {"extrn", tarvik::TK_EXTRN},
      {"IF", tarvik::TK_IF},
      {"ifn", tarvik::TK_IFN},
      {"IFIDN", tarvik::TK_IFIDN},
      {"irpc", tarvik::TK_IRPC},
      {"iseg", tarvik::TK_ISEG},
      {"xor", tarvik::TK_XOR},
      {"XSEG", tarvik::TK_XSEG},
      {"using", tarvik::TK_USING},
      {"segment", tarvik::TK_SEGMENT},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(tarvik::find_intel_word(row.word), row.token) << row.word;
  }
}

TEST(IntelWords, NamesBesideTheWordsAreNames) {
  const std::string_view names[] = {
      "",     "a",   "an",   "ands",  "elseifndefs", "elsei",  "ifdefined",   "xs", "zz", "?if",
      "_and", "1if", "loop", "start", "lowest",      "endiff", "iseg_of_ram", "ym", "q",  "shlx"};
  for (const std::string_view name : names) {
    EXPECT_EQ(tarvik::find_intel_word(name), 0) << name;
  }
}

}  // namespace
