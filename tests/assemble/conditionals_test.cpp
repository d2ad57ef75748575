#include "assemble/conditionals.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/in_memory.h"

namespace tarvik {
namespace {

// The lines that are passed over are searched for the conditional directives without being
// scanned: only a period and the word at the start of the line count.
TEST(ConditionalWords, FoundAtTheStartOfALineOnly) {
  struct Row {
    const char* line;
    ConditionalWord word;
  };
  const Row rows[] = {
      {".if 1", ConditionalWord::if_word},
      {"\t.IF\tx", ConditionalWord::if_word},
      {" . if(1)", ConditionalWord::if_word},
      {".if;comment", ConditionalWord::if_word},
      {".if", ConditionalWord::if_word},
      {"\r.else\r", ConditionalWord::else_word},
      {".Else", ConditionalWord::else_word},
      {".endif", ConditionalWord::endif_word},
      {"  .ENDIF   ; end", ConditionalWord::endif_word},
      {".iffy 1", ConditionalWord::none},
      {".if_1", ConditionalWord::none},
      {".endifx", ConditionalWord::none},
      {".elsewhere", ConditionalWord::none},
      {".end", ConditionalWord::none},
      {"if 1", ConditionalWord::none},
      {"lab: .if 1", ConditionalWord::none},
      {"; .if 1", ConditionalWord::none},
      {"", ConditionalWord::none},
      {".", ConditionalWord::none},
      {"..if", ConditionalWord::none},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(find_conditional_word(row.line), row.word) << '"' << row.line << '"';
  }
}

std::string listing_of(const std::string& source) {
  const AssembleResult result = assemble_in_memory(source);
  EXPECT_EQ(result.diagnostics, "") << source;
  return result.listing;
}

// Every line of the source is listed once, the lines passed over without address or bytes,
// in both directions of every block.
TEST(ConditionalBlocks, TakeOneSideAndListBoth) {
  struct Row {
    const char* condition;
    const char* listing;
  };
  const Row rows[] = {
      {"1",
       "2000:              .if 1\n"
       "2000: 00           nop\n"
       "2001:              .else\n"
       "                   inc a\n"
       "2001:              .endif\n"},
      {"0",
       "2000:              .if 0\n"
       "                   nop\n"
       "2000:              .else\n"
       "2000: 04           inc a\n"
       "2001:              .endif\n"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(listing_of(std::string(".if ") + row.condition + "\nnop\n.else\ninc a\n.endif\n"),
              row.listing);
  }
}

TEST(ConditionalBlocks, ThirtyTwoLevelsAreAllowed) {
  std::string source;
  for (int i = 0; i < 32; ++i) source += ".if 1\n";
  source += "nop\n";
  for (int i = 0; i < 32; ++i) source += ".endif\n";
  const AssembleResult result = assemble_in_memory(source);
  EXPECT_EQ(result.diagnostics, "");
  EXPECT_EQ(result.object, ":0120000000DF\n:00000001FF\n");
}

}  // namespace
}  // namespace tarvik
