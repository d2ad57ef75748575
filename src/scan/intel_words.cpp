/*
 * Recognises the reserved words of the Intel-style syntax, using first letter and length to turn
 * most names away before it compares text. At compile time intel_words is checked for order and
 * condensed into words_by_letter, one index range per letter, and find_intel_word scans only the
 * range of its word's first letter. The order matters because one range can serve a letter only if
 * its words lie side by side.
 */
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

// The strict comparison also refuses a word that is listed twice.
constexpr bool ascending() {
  for (std::size_t i = 1; i < intel_words.size(); ++i) {
    if (!(intel_words[i - 1].name < intel_words[i].name)) return false;
  }
  return true;
}
static_assert(ascending(), "intel_words must ascend by name");

// The words of each first letter: where they begin and end in intel_words, and the longest.
// Most names the scan meets are labels and symbols, which these turn away at once.
struct LetterWords {
  std::uint8_t begin = 0;
  std::uint8_t end = 0;
  std::uint8_t longest = 0;
};

constexpr std::array<LetterWords, 26> letter_words() {
  std::array<LetterWords, 26> letters{};
  for (std::size_t i = 0; i < intel_words.size(); ++i) {
    LetterWords& letter = letters[static_cast<std::size_t>(intel_words[i].name[0] - 'a')];
    // A stored end is at least 1, so 0 marks a letter not met before. For 'a', "and" sets begin to
    // 0 and "at" moves only end, which gives the range 0 to 2.
    if (letter.end == 0) letter.begin = static_cast<std::uint8_t>(i);
    letter.end = static_cast<std::uint8_t>(i + 1);
    if (intel_words[i].name.size() > letter.longest) {
      letter.longest = static_cast<std::uint8_t>(intel_words[i].name.size());
    }
  }
  return letters;
}
constexpr std::array<LetterWords, 26> words_by_letter = letter_words();

}  // namespace

int find_intel_word(std::string_view word) {
  if (word.empty()) return 0;
  // Setting bit 0x20 turns an ASCII capital into its small letter, 'M' (0x4D) into 'm' (0x6D), and
  // makes a letter of nothing else: '[' becomes '{' and fails the range test.
  const auto first = static_cast<unsigned char>(word[0] | 0x20);
  if (first < 'a' || first > 'z') return 0;
  const LetterWords& letter = words_by_letter[first - 'a'];
  // A letter without words has longest 0, so "wait" ends here.
  if (word.size() > letter.longest) return 0;
  for (std::size_t i = letter.begin; i < letter.end; ++i) {
    const IntelWord& entry = intel_words[i];
    if (entry.name.size() == word.size() && compare_nocase(entry.name, word) == 0) {
      return entry.token;
    }
  }
  return 0;
}

// Compares by exact case, so it expects the lower-case spelling; "BYTE" gives false.
bool is_default_only_keyword(std::string_view keyword_name) {
  return keyword_name == "byte" || keyword_name == "word" || keyword_name == "skip" ||
         keyword_name == "flag";
}

}  // namespace tarvik
