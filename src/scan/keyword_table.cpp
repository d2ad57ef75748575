#include "scan/keyword_table.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "scan/name_hash.h"
#include "scan/token.h"

namespace tarvik {

// Ascending by upper-cased name, which the binary search in find_keyword relies on.
constexpr std::array<KeywordEntry, 66> keyword_table = {{
    {"a", TK_A},       {"ab", TK_AB},     {"acall", TK_ACALL}, {"add", TK_ADD},
    {"addc", TK_ADDC}, {"ajmp", TK_AJMP}, {"anl", TK_ANL},     {"byte", TK_BYTE},
    {"c", TK_C},       {"cjne", TK_CJNE}, {"clr", TK_CLR},     {"cpl", TK_CPL},
    {"da", TK_DA},     {"db", TK_BYTE},   {"dec", TK_DEC},     {"div", TK_DIV},
    {"djnz", TK_DJNZ}, {"dptr", TK_DPTR}, {"dw", TK_WORD},     {"end", TK_END},
    {"equ", TK_EQU},   {"flag", TK_FLAG}, {"inc", TK_INC},     {"jb", TK_JB},
    {"jbc", TK_JBC},   {"jc", TK_JC},     {"jmp", TK_JMP},     {"jnb", TK_JNB},
    {"jnc", TK_JNC},   {"jnz", TK_JNZ},   {"jz", TK_JZ},       {"lcall", TK_LCALL},
    {"ljmp", TK_LJMP}, {"mov", TK_MOV},   {"movc", TK_MOVC},   {"movx", TK_MOVX},
    {"mul", TK_MUL},   {"nop", TK_NOP},   {"org", TK_ORG},     {"orl", TK_ORL},
    {"pc", TK_PC},     {"pop", TK_POP},   {"push", TK_PUSH},   {"r0", TK_R0},
    {"r1", TK_R1},     {"r2", TK_R2},     {"r3", TK_R3},       {"r4", TK_R4},
    {"r5", TK_R5},     {"r6", TK_R6},     {"r7", TK_R7},       {"ret", TK_RET},
    {"reti", TK_RETI}, {"rl", TK_RL},     {"rlc", TK_RLC},     {"rr", TK_RR},
    {"rrc", TK_RRC},   {"setb", TK_SETB}, {"sjmp", TK_SJMP},   {"skip", TK_SKIP},
    {"subb", TK_SUBB}, {"swap", TK_SWAP}, {"word", TK_WORD},   {"xch", TK_XCH},
    {"xchd", TK_XCHD}, {"xrl", TK_XRL},
}};

namespace {

// The key of a word that is longer than every keyword; no word_key of a shorter one.
constexpr std::uint64_t no_key = UINT64_MAX;

// A word of up to five characters as one number: its characters upper-cased, the first in
// the most significant byte and missing ones zero. Comparing two keys as numbers then orders
// the words as compare_nocase does. Like compare_nocase, it ends the word at its first NUL.
constexpr std::uint64_t word_key(std::string_view word) {
  // One character more than a keyword can have is enough to tell that the word is longer.
  const std::size_t limit = std::min(word.size(), longest_keyword + 1);
  std::uint64_t key = 0;
  std::size_t length = 0;
  for (; length < limit && word[length] != '\0'; ++length) {
    key = (key << 8) | fold_upper(word[length]);
  }
  if (length > longest_keyword) return no_key;
  return key << (8 * (longest_keyword - length));
}

constexpr std::array<std::uint64_t, keyword_table.size()> make_keyword_keys() {
  std::array<std::uint64_t, keyword_table.size()> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = word_key(keyword_table[i].name);
  return keys;
}

// The key of each keyword_table entry, at the same index.
constexpr std::array<std::uint64_t, keyword_table.size()> keyword_keys = make_keyword_keys();

constexpr bool strictly_ascending(const std::array<std::uint64_t, keyword_table.size()>& keys) {
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (keys[i - 1] >= keys[i]) return false;
  }
  return true;
}
static_assert(strictly_ascending(keyword_keys), "keyword_table must ascend by upper-cased name");
// Ascending keys leave only the last one able to be no_key.
static_assert(keyword_keys.back() != no_key, "every keyword has at most five characters");

// The binary search: halves [first, first + Count) for a word's key until one index is left,
// the last whose key is not above the word's. Unrolled at compile time, and without a branch
// on the comparisons, whose outcome is as random as the source's mnemonics; seven halvings
// cover the 66 keys.
template <std::size_t Count = keyword_keys.size()>
std::size_t last_key_not_above(std::uint64_t key, std::size_t first = 0) {
  if constexpr (Count <= 1) {
    return first;
  } else {
    constexpr std::size_t half = Count / 2;
    first = keyword_keys[first + half] <= key ? first + half : first;
    return last_key_not_above<Count - half>(key, first);
  }
}

}  // namespace

const KeywordEntry* find_keyword(std::string_view word) {
  // A word longer than every keyword, as most symbol names are, is rejected before the
  // search.
  const std::uint64_t key = word_key(word);
  if (key == no_key) return nullptr;
  const std::size_t first = last_key_not_above(key);
  return keyword_keys[first] == key ? &keyword_table[first] : nullptr;
}

}  // namespace tarvik
