#include "scan/intel_words.h"

#include <algorithm>
#include <array>

#include "scan/symbol_table.h"
#include "scan/token.h"

namespace tarvik {

namespace {

// Ascending by name, for the binary search (checked below).
constexpr std::array<IntelWord, 61> intel_words = {{
    {"and", TK_AND},
    {"at", TK_AT},
    {"bit", TK_BIT},
    {"bseg", TK_BSEG},
    {"call", TK_CALL},
    {"code", TK_CODE},
    {"cseg", TK_CSEG},
    {"data", TK_DATA},
    {"dbit", TK_DBIT},
    {"ds", TK_DS},
    {"dseg", TK_DSEG},
    {"else", TK_ELSE},
    {"elseif", TK_ELSEIF},
    {"elseifb", TK_ELSEIFB},
    {"elseifdef", TK_ELSEIFDEF},
    {"elseifdif", TK_ELSEIFDIF},
    {"elseifidn", TK_ELSEIFIDN},
    {"elseifn", TK_ELSEIFN},
    {"elseifnb", TK_ELSEIFNB},
    {"elseifndef", TK_ELSEIFNDEF},
    {"endif", TK_ENDIF},
    {"endm", TK_ENDM},
    {"eq", TK_EQ},
    {"exitm", TK_EXITM},
    {"extrn", TK_EXTRN},
    {"ge", TK_GE},
    {"gt", TK_GT},
    {"high", TK_HIGH},
    {"idata", TK_IDATA},
    {"if", TK_IF},
    {"ifb", TK_IFB},
    {"ifdef", TK_IFDEF},
    {"ifdif", TK_IFDIF},
    {"ifidn", TK_IFIDN},
    {"ifn", TK_IFN},
    {"ifnb", TK_IFNB},
    {"ifndef", TK_IFNDEF},
    {"irp", TK_IRP},
    {"irpc", TK_IRPC},
    {"iseg", TK_ISEG},
    {"le", TK_LE},
    {"local", TK_LOCAL},
    {"low", TK_LOW},
    {"lt", TK_LT},
    {"macro", TK_MACRO},
    {"mod", TK_MOD},
    {"name", TK_NAME},
    {"ne", TK_NE},
    {"not", TK_NOT},
    {"or", TK_OR},
    {"public", TK_PUBLIC},
    {"rept", TK_REPT},
    {"rseg", TK_RSEG},
    {"segment", TK_SEGMENT},
    {"set", TK_SET},
    {"shl", TK_SHL},
    {"shr", TK_SHR},
    {"using", TK_USING},
    {"xdata", TK_XDATA},
    {"xor", TK_XOR},
    {"xseg", TK_XSEG},
}};

constexpr bool ascending() {
  for (std::size_t i = 1; i < intel_words.size(); ++i) {
    if (!(intel_words[i - 1].name < intel_words[i].name)) return false;
  }
  return true;
}
static_assert(ascending(), "intel_words must ascend by name");

}  // namespace

int find_intel_word(std::string_view word) {
  if (word.size() > 10) return 0;
  const auto it = std::lower_bound(
      intel_words.begin(), intel_words.end(), word,
      [](const IntelWord& entry, std::string_view w) { return compare_nocase(entry.name, w) < 0; });
  if (it == intel_words.end() || compare_nocase(it->name, word) != 0) return 0;
  return it->token;
}

bool is_default_only_keyword(std::string_view keyword_name) {
  return keyword_name == "byte" || keyword_name == "word" || keyword_name == "skip" ||
         keyword_name == "flag";
}

}  // namespace tarvik
