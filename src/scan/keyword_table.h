#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scan/token.h"

namespace tarvik {

/// A reserved word and the token kind that the lexer returns for it.
struct KeywordEntry {
  std::string_view name;  ///< Lower case.
  int token;
};

/// The reserved words in ascending compare_nocase order (checked where they are looked up),
/// each with the token kind the lexer returns for it. A directive or mnemonic word added here
/// reaches the lexer, the hints, the page's highlighter and the tests that walk the table.
inline constexpr auto keyword_table = std::to_array<KeywordEntry>({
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
});

/// The directives whose words are names after their period, not reserved words: they may
/// name symbols too.
enum class SourceDirective : std::uint8_t {
  none,
  include,
  if_block,
  else_block,
  endif_block,
  macro,
  end_macro,
  local,
  repeat,
  repeat_items,
  exit_macro,
};
struct SourceDirectiveWord {
  std::string_view name;  ///< Lower case.
  SourceDirective directive;
};
inline constexpr auto source_directive_words = std::to_array<SourceDirectiveWord>({
    {"include", SourceDirective::include},
    {"if", SourceDirective::if_block},
    {"else", SourceDirective::else_block},
    {"endif", SourceDirective::endif_block},
    {"macro", SourceDirective::macro},
    {"endm", SourceDirective::end_macro},
    {"local", SourceDirective::local},
    {"rept", SourceDirective::repeat},
    {"irp", SourceDirective::repeat_items},
    {"exitm", SourceDirective::exit_macro},
});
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
