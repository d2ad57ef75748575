#include "scan/keyword_table.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "scan/name_hash.h"
#include "scan/token.h"

namespace tarvik {

namespace {

// Builds an entry from its opcode list; the count is taken from the list so that a row cannot
// state a length that differs from its bytes.
template <typename... Bytes>
constexpr KeywordEntry entry(std::string_view name, int token, Bytes... opcodes) {
  static_assert(sizeof...(Bytes) <= 18);
  return KeywordEntry{name,
                      token,
                      static_cast<std::uint8_t>(sizeof...(Bytes)),
                      {static_cast<std::uint8_t>(opcodes)...}};
}

}  // namespace

// Ascending by upper-cased name, which the binary search in find_keyword relies on. The
// opcode lists hold, in order, the positions that the instruction families read.
constexpr std::array<KeywordEntry, 66> keyword_table = {{
    entry("a", TK_A),
    entry("ab", TK_AB),
    entry("acall", TK_ACALL, 0x11),
    entry("add", TK_ADD, 0x28, 0x25, 0x26, 0x24),
    entry("addc", TK_ADDC, 0x38, 0x35, 0x36, 0x34),
    entry("ajmp", TK_AJMP, 0x01),
    entry("anl", TK_ANL, 0x58, 0x55, 0x56, 0x54, 0x52, 0x53, 0x82, 0xB0),
    entry("byte", TK_BYTE),
    entry("c", TK_C),
    entry("cjne", TK_CJNE, 0xB5, 0xB4, 0xB8, 0xB6),
    entry("clr", TK_CLR, 0xE4, 0xC3, 0xC2),
    entry("cpl", TK_CPL, 0xF4, 0xB3, 0xB2),
    entry("da", TK_DA, 0xD4),
    entry("db", TK_BYTE),
    entry("dec", TK_DEC, 0x14, 0x18, 0x15, 0x16),
    entry("div", TK_DIV, 0x84),
    entry("djnz", TK_DJNZ, 0xD8, 0xD5),
    entry("dptr", TK_DPTR),
    entry("dw", TK_WORD),
    entry("end", TK_END),
    entry("equ", TK_EQU),
    entry("flag", TK_FLAG),
    entry("inc", TK_INC, 0x04, 0x08, 0x05, 0x06, 0xA3),
    entry("jb", TK_JB, 0x20),
    entry("jbc", TK_JBC, 0x10),
    entry("jc", TK_JC, 0x40),
    entry("jmp", TK_JMP, 0x73),
    entry("jnb", TK_JNB, 0x30),
    entry("jnc", TK_JNC, 0x50),
    entry("jnz", TK_JNZ, 0x70),
    entry("jz", TK_JZ, 0x60),
    entry("lcall", TK_LCALL, 0x12),
    entry("ljmp", TK_LJMP, 0x02),
    entry("mov", TK_MOV, 0xE8, 0xE5, 0xE6, 0x74, 0xF5, 0x75, 0xF8, 0xA8, 0x78, 0x88, 0x85, 0x86,
          0xF6, 0xA6, 0x76, 0x90, 0xA2, 0x92),
    entry("movc", TK_MOVC, 0x93, 0x83),
    entry("movx", TK_MOVX, 0xE2, 0xE3, 0xE0, 0xF2, 0xF3, 0xF0),
    entry("mul", TK_MUL, 0xA4),
    entry("nop", TK_NOP, 0x00),
    entry("org", TK_ORG),
    entry("orl", TK_ORL, 0x48, 0x45, 0x46, 0x44, 0x42, 0x43, 0x72, 0xA0),
    entry("pc", TK_PC),
    entry("pop", TK_POP, 0xD0),
    entry("push", TK_PUSH, 0xC0),
    entry("r0", TK_R0),
    entry("r1", TK_R1),
    entry("r2", TK_R2),
    entry("r3", TK_R3),
    entry("r4", TK_R4),
    entry("r5", TK_R5),
    entry("r6", TK_R6),
    entry("r7", TK_R7),
    entry("ret", TK_RET, 0x22),
    entry("reti", TK_RETI, 0x32),
    entry("rl", TK_RL, 0x23),
    entry("rlc", TK_RLC, 0x33),
    entry("rr", TK_RR, 0x03),
    entry("rrc", TK_RRC, 0x13),
    entry("setb", TK_SETB, 0xD3, 0xD2),
    entry("sjmp", TK_SJMP, 0x80),
    entry("skip", TK_SKIP),
    entry("subb", TK_SUBB, 0x98, 0x95, 0x96, 0x94),
    entry("swap", TK_SWAP, 0xC4),
    entry("word", TK_WORD),
    entry("xch", TK_XCH, 0xC8, 0xC5, 0xC6),
    entry("xchd", TK_XCHD, 0xD6),
    entry("xrl", TK_XRL, 0x68, 0x65, 0x66, 0x64, 0x62, 0x63),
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
