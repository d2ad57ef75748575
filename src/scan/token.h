#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarvik {

struct SymbolEntry;
struct KeywordEntry;

/// Token kinds. A character that begins no longer token is its own kind (0 to 255); the end of
/// the input is negative. The numbering is fixed: the keyword table is built on it.
enum TokenKind : int {
  TK_END_OF_INPUT = -1,
  TK_STRING = 257,
  TK_ORG,
  TK_BYTE,
  TK_WORD,
  TK_SKIP,
  TK_EQU,
  TK_FLAG,
  TK_END,
  TK_ACALL,
  TK_ADD,
  TK_ADDC,
  TK_AJMP,
  TK_ANL,
  TK_CJNE,
  TK_CLR,
  TK_CPL,
  TK_DA,
  TK_DEC,
  TK_DIV,
  TK_DJNZ,
  TK_INC,
  TK_JB,
  TK_JBC,
  TK_JC,
  TK_JMP,
  TK_JNB,
  TK_JNC,
  TK_JNZ,
  TK_JZ,
  TK_LCALL,
  TK_LJMP,
  TK_MOV,
  TK_MOVC,
  TK_MOVX,
  TK_NOP,
  TK_MUL,
  TK_ORL,
  TK_POP,
  TK_PUSH,
  TK_RET,
  TK_RETI,
  TK_RL,
  TK_RLC,
  TK_RR,
  TK_RRC,
  TK_SETB,
  TK_SJMP,
  TK_SUBB,
  TK_SWAP,
  TK_XCH,
  TK_XCHD,
  TK_XRL,
  TK_AB,
  TK_A,
  TK_C,
  TK_PC,
  TK_DPTR,
  TK_BITSEL,
  TK_R0,
  TK_R1,
  TK_R2,
  TK_R3,
  TK_R4,
  TK_R5,
  TK_R6,
  TK_R7,
  TK_NUMBER,
  TK_IDENT,
  // Operators of two characters, and the words that only the Intel-style syntax reserves
  // (intel_words.h); no keyword_table entry leads to them.
  TK_LT,
  TK_LE,
  TK_GT,
  TK_GE,
  TK_EQ,
  TK_NE,
  TK_LOGICAL_AND,
  TK_LOGICAL_OR,
  TK_CALL,
  TK_SET,
  TK_BIT,
  TK_DATA,
  TK_IDATA,
  TK_XDATA,
  TK_CODE,
  TK_DS,
  TK_DBIT,
  TK_USING,
  TK_CSEG,
  TK_DSEG,
  TK_ISEG,
  TK_XSEG,
  TK_BSEG,
  TK_AT,
  TK_NAME,
  TK_SEGMENT,
  TK_RSEG,
  TK_PUBLIC,
  TK_EXTRN,
  TK_HIGH,
  TK_LOW,
  TK_MOD,
  TK_SHL,
  TK_SHR,
  TK_NOT,
  TK_AND,
  TK_OR,
  TK_XOR,
  TK_MACRO,
  TK_ENDM,
  TK_LOCAL,
  TK_REPT,
  TK_IRP,
  TK_IRPC,
  TK_EXITM,
  TK_IF,
  TK_IFN,
  TK_IFDEF,
  TK_IFNDEF,
  TK_IFB,
  TK_IFNB,
  TK_IFIDN,
  TK_IFDIF,
  TK_ELSEIF,
  TK_ELSEIFN,
  TK_ELSEIFDEF,
  TK_ELSEIFNDEF,
  TK_ELSEIFB,
  TK_ELSEIFNB,
  TK_ELSEIFIDN,
  TK_ELSEIFDIF,
  TK_ELSE,
  TK_ENDIF,
  TK_KIND_END,
};

/// The groups of token kinds that the grammar and its messages tell apart.
inline constexpr int first_mnemonic = TK_ACALL;
inline constexpr int last_mnemonic = TK_XRL;
constexpr bool is_mnemonic(int kind) {
  return kind >= first_mnemonic && kind <= last_mnemonic;
}
/// The directives whose words are reserved (.org to .end); .include, .if, .else and .endif
/// are names after their period.
constexpr bool is_directive_keyword(int kind) {
  return kind >= TK_ORG && kind <= TK_END;
}
constexpr bool is_register(int kind) {
  return kind >= TK_R0 && kind <= TK_R7;
}
/// The reserved words that name an operand: A, AB, C, PC, DPTR, R0 to R7.
constexpr bool is_operand_word(int kind) {
  return is_register(kind) || kind == TK_A || kind == TK_AB || kind == TK_C || kind == TK_PC ||
         kind == TK_DPTR;
}

/// One token of a line as a diagnostic's explanation reads it: its kind as next_token()
/// returns it, and where it begins and ends in the source.
struct LineToken {
  int kind = 0;
  std::size_t start = 0;
  std::size_t end = 0;  ///< Past its last character.

  bool operator==(const LineToken&) const = default;
};

/// The value that comes with a token, and that the parser keeps beside each grammar symbol.
/// Which member is meaningful is fixed by the token kind or grammar symbol.
struct SemanticValue {
  std::int32_t number = 0;
  bool defined = false;
  SymbolEntry* symbol = nullptr;
  const KeywordEntry* keyword = nullptr;
  /// A newline's source line, or a string constant's characters (in both passes: the first
  /// pass's byte lists count them by `number`, an .include reads its name here). Points
  /// into the lexer and stays valid until the next token is read.
  std::string_view text;
};

}  // namespace tarvik
