// The explanations read their lists from the tables: every directive word that the keyword
// and directive tables hold is accepted after its period, and the list that a hint gives
// names every directive.

#include "assemble/explanations.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/in_memory.h"
#include "scan/keyword_table.h"
#include "scan/token.h"

namespace tarvik {
namespace {

DiagnosticRecord first_record(const std::string& source) {
  AssembleOptions options;
  options.file_name = "prog.asm";
  const AssembleResult result = assemble_in_memory(source, options);
  return result.records.empty() ? DiagnosticRecord{} : result.records.front();
}

TEST(Explanations, EveryDirectiveWordOfTheTablesIsADirectiveAndIsListed) {
  const std::string list = directive_list();
  const auto check = [&list](std::string_view word, bool listed_by_this_word) {
    SCOPED_TRACE(std::string(word));
    // Whatever else the line lacks, its word is taken as a directive.
    const DiagnosticRecord record = first_record("\t." + std::string(word) + "\n");
    EXPECT_EQ(record.message.find("is not a directive"), std::string::npos) << record.message;
    if (listed_by_this_word) {
      EXPECT_NE(list.find("." + std::string(word)), std::string::npos) << list;
    }
  };
  for (const KeywordEntry& entry : keyword_table) {
    if (!is_directive_keyword(entry.token)) continue;
    // A directive with two words is listed by its shorter one.
    bool shortest = true;
    for (const KeywordEntry& other : keyword_table) {
      if (other.token == entry.token && other.name.size() < entry.name.size()) shortest = false;
    }
    check(entry.name, shortest);
  }
  for (const SourceDirectiveWord& entry : source_directive_words) check(entry.name, true);
}

TEST(Explanations, AWordAfterAPeriodThatIsNoDirectiveGetsTheList) {
  for (const char* source : {"\t.inclde \"x\"\n", "\t.iff 1\n", "\t.endiff\n"}) {
    SCOPED_TRACE(source);
    const DiagnosticRecord record = first_record(source);
    EXPECT_EQ(record.hint, "the directives are " + directive_list());
  }
}

TEST(Explanations, CloseNamesAreOfferedWhenFewAreClose) {
  struct Case {
    std::string labels;
    std::string hint;
  };
  const Case cases[] = {
      {"ab1:\n", "did you mean 'ab1'?"},
      {"ab1:\nAB2:\nabc:\n", "did you mean 'ab1', 'AB2' or 'abc'?"},
      // Four are too many to choose from; names two edits away are not close.
      {"ab1:\nab2:\nab3:\nab4:\n", "define it as a label, or with .equ or .flag"},
      {"xy1:\n", "define it as a label, or with .equ or .flag"},
      // The predefined names are names too.
      {"", "did you mean 'SCON'?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labels);
    const bool predefined = c.labels.empty();
    const DiagnosticRecord record =
        first_record(c.labels + (predefined ? "\tmov scn, a\n" : "\tljmp abx\n"));
    EXPECT_EQ(record.message, predefined ? "undefined symbol 'scn'" : "undefined symbol 'abx'");
    EXPECT_EQ(record.hint, c.hint);
  }
}

}  // namespace
}  // namespace tarvik
