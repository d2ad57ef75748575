// Prints the words of the source language as the page's highlighter needs them, from the
// assembler's own tables, as one JSON object:
//   {"mnemonics": [...], "operand_words": [...], "directives": [...], "predefined": [...],
//    "formats": [...], "forms": {"acall": ["addr11"], ...}}
// where "forms" lists each mnemonic's operand forms as its instruction-form rows spell them.
// Every word is in lower case; the page's build reads this, so that a word added to a table
// reaches the page without a second edit.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "assemble/instruction_forms.h"
#include "base/source_chars.h"
#include "output/format_registry.h"
#include "scan/keyword_table.h"
#include "scan/symbol_table.h"
#include "scan/token.h"
#include "web/json.h"

namespace tarvik {
namespace {

void append_list(std::string& out, std::string_view key, const std::vector<std::string>& words) {
  web::append_json_string(out, key);
  out += ":[";
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out.push_back(',');
    web::append_json_string(out, words[i]);
  }
  out.push_back(']');
}

std::string language_words() {
  std::vector<std::string> mnemonics;
  std::vector<std::string> operand_words;
  std::vector<std::string> directives;
  for (const KeywordEntry& entry : keyword_table) {
    if (is_mnemonic(entry.token)) mnemonics.emplace_back(entry.name);
    if (is_operand_word(entry.token)) operand_words.emplace_back(entry.name);
    if (is_directive_keyword(entry.token)) directives.emplace_back(entry.name);
  }
  for (const SourceDirectiveWord& entry : source_directive_words) {
    directives.emplace_back(entry.name);
  }
  std::vector<std::string> predefined;
  for (const PredefinedSymbol& symbol : predefined_symbols) {
    predefined.push_back(lower_ascii(symbol.name));
  }
  std::vector<std::string> formats;
  for (const OutputFormat& format : output_formats) formats.emplace_back(format.name);

  std::string out = "{";
  append_list(out, "mnemonics", mnemonics);
  out.push_back(',');
  append_list(out, "operand_words", operand_words);
  out.push_back(',');
  append_list(out, "directives", directives);
  out.push_back(',');
  append_list(out, "predefined", predefined);
  out.push_back(',');
  append_list(out, "formats", formats);
  out.push_back(',');
  // The rows stand grouped by mnemonic: each group is one list.
  web::append_json_string(out, "forms");
  out += ":{";
  int group = -1;
  for (const InstructionForm& row : instruction_forms) {
    if (row.mnemonic != group) {
      if (group >= 0) out += "],";
      group = row.mnemonic;
      for (const KeywordEntry& entry : keyword_table) {
        if (entry.token == row.mnemonic) {
          web::append_json_string(out, entry.name);
          break;
        }
      }
      out += ":[";
    } else {
      out.push_back(',');
    }
    web::append_json_string(out, operand_form_spelling(row.form));
  }
  if (group >= 0) out.push_back(']');
  out += "}}\n";
  return out;
}

}  // namespace
}  // namespace tarvik

int main() {
  const std::string words = tarvik::language_words();
  return std::fwrite(words.data(), 1, words.size(), stdout) == words.size() &&
                 std::fflush(stdout) == 0
             ? 0
             : 1;
}
