// The instruction productions: a mnemonic followed by fixed tokens or by one operand class.
// Every opcode comes from the mnemonic's opcode list in the keyword table; a production only
// chooses the list position (its list offset plus the form's index).

#include <cstdint>
#include <stdexcept>

#include "assemble/code_emitter.h"
#include "assemble/parser.h"
#include "base/diagnostics.h"
#include "scan/keyword_table.h"
#include "scan/token.h"

namespace tarvik {

std::int32_t Parser::emit_instruction(const KeywordEntry& entry, const OperandMode* mode,
                                      int list_offset) {
  const int position = list_offset + (mode != nullptr ? mode->opcode_index : 0);
  // The form checks keep every production inside its list; reaching past it is a fault of
  // the assembler itself, not of the source.
  if (position < 0 || position >= entry.opcode_count) {
    throw std::logic_error("opcode list position outside the mnemonic's list");
  }
  const auto index = static_cast<std::size_t>(position);
  if (mode == nullptr) {
    emitter_.put_code_byte(entry.opcodes[index]);
    return 1;
  }
  emitter_.put_code_byte(entry.opcodes[index] | mode->opcode_bits);
  if (mode->operand_count >= 1) emitter_.put_code_byte(mode->operand1);
  if (mode->operand_count >= 2) emitter_.put_code_byte(mode->operand2);
  return mode->operand_count + 1;
}

std::int32_t Parser::parse_instruction() {
  const int mnemonic = peek();
  const KeywordEntry* keyword = peek_value().keyword;
  if (keyword == nullptr || keyword->opcode_count == 0) syntax_error();
  const KeywordEntry& entry = *keyword;
  shift();

  // Completes `instruction -> mnemonic ...` of `rhs_length` symbols with one emission.
  const auto finish = [&](int rhs_length, const OperandMode* mode, int list_offset) {
    const std::int32_t length = emit_instruction(entry, mode, list_offset);
    reduce(rhs_length);
    return length;
  };

  switch (mnemonic) {
    case TK_NOP:
    case TK_RET:
    case TK_RETI:
      return finish(1, nullptr, 0);

    case TK_RL:
    case TK_RLC:
    case TK_RR:
    case TK_RRC:
    case TK_SWAP:
    case TK_DA:
      expect(TK_A);
      return finish(2, nullptr, 0);

    case TK_MUL:
    case TK_DIV:
      expect(TK_AB);
      return finish(2, nullptr, 0);

    case TK_JMP:
      // @A+DPTR, also written @DPTR+A.
      expect('@');
      if (peek() == TK_A) {
        shift();
        expect('+');
        expect(TK_DPTR);
      } else {
        expect(TK_DPTR);
        expect('+');
        expect(TK_A);
      }
      return finish(5, nullptr, 0);

    case TK_MOVC: {
      // A,@A+DPTR reads position 0 and A,@A+PC position 1; either addend may come first.
      expect(TK_A);
      expect(',');
      expect('@');
      int position = 0;
      if (peek() == TK_A) {
        shift();
        expect('+');
        if (peek() == TK_PC)
          position = 1;
        else if (peek() != TK_DPTR)
          syntax_error();
        shift();
      } else {
        if (peek() == TK_PC)
          position = 1;
        else if (peek() != TK_DPTR)
          syntax_error();
        shift();
        expect('+');
        expect(TK_A);
      }
      return finish(7, nullptr, position);
    }

    case TK_MOVX: {
      // The register number of @Ri selects the list position itself.
      if (peek() == TK_A) {
        shift();
        expect(',');
        expect('@');
        if (peek() == TK_DPTR) {
          shift();
          return finish(5, nullptr, 2);
        }
        const int i = parse_indirect_register();
        return finish(5, nullptr, i);
      }
      expect('@');
      if (peek() == TK_DPTR) {
        shift();
        expect(',');
        expect(TK_A);
        return finish(5, nullptr, 5);
      }
      const int i = parse_indirect_register();
      expect(',');
      expect(TK_A);
      return finish(5, nullptr, 3 + i);
    }

    case TK_ADD:
    case TK_ADDC:
    case TK_SUBB: {
      const OperandMode mode = parse_acc_source();
      return finish(2, &mode, 0);
    }

    case TK_XCH: {
      const OperandMode mode = parse_acc_source();
      if (mode.opcode_index == 3) diag_.fatal("Immediate mode is illegal");
      return finish(2, &mode, 0);
    }

    case TK_XCHD: {
      // XCHD exchanges only the low nibble with @Ri; no other source exists.
      const OperandMode mode = parse_acc_source();
      if (mode.opcode_index != 2) diag_.fatal("Invalid addressing mode");
      return finish(2, &mode, -2);
    }

    case TK_MOV:
    case TK_ANL:
    case TK_ORL:
    case TK_XRL: {
      const ClassifiedOperands operands = parse_data_operands(mnemonic);
      int list_offset = 0;
      switch (operands.operand_class) {
        case OperandClass::acc_source:
          list_offset = 0;
          break;
        case OperandClass::direct_dest:
          list_offset = 4;
          break;
        case OperandClass::carry_source:
        case OperandClass::mov_operands:
          list_offset = 6;
          break;
      }
      return finish(2, &operands.mode, list_offset);
    }

    case TK_INC:
      if (peek() == TK_DPTR) {
        shift();
        return finish(2, nullptr, 4);
      }
      [[fallthrough]];
    case TK_DEC: {
      const OperandMode mode = parse_inc_dec_operand();
      return finish(2, &mode, 0);
    }

    case TK_CLR:
    case TK_CPL: {
      const OperandMode mode = parse_bit_or_acc_operand();
      return finish(2, &mode, 0);
    }

    case TK_SETB: {
      const OperandMode mode = parse_bit_or_acc_operand();
      if (mode.opcode_index == 0) diag_.fatal("Invalid addressing mode");
      return finish(2, &mode, -1);
    }

    case TK_PUSH:
    case TK_POP: {
      const std::int32_t direct = parse_byte_operand();
      const OperandMode mode{
          0, 1, 0, static_cast<std::uint8_t>(static_cast<std::uint32_t>(direct) & 0xFFu), 0};
      return finish(2, &mode, 0);
    }

    case TK_AJMP:
    case TK_ACALL: {
      const OperandMode mode = parse_page_target();
      return finish(2, &mode, 0);
    }

    case TK_LJMP:
    case TK_LCALL: {
      const OperandMode mode = parse_long_target();
      return finish(2, &mode, 0);
    }

    case TK_JC:
    case TK_JNC:
    case TK_JZ:
    case TK_JNZ:
    case TK_SJMP: {
      const OperandMode mode = parse_rel_target();
      return finish(2, &mode, 0);
    }

    case TK_JB:
    case TK_JNB:
    case TK_JBC: {
      const OperandMode mode = parse_bit_branch_operands();
      return finish(2, &mode, 0);
    }

    case TK_CJNE: {
      const OperandMode mode = parse_cjne_operands();
      return finish(2, &mode, 0);
    }

    case TK_DJNZ: {
      const OperandMode mode = parse_djnz_operands();
      return finish(2, &mode, 0);
    }

    default:
      syntax_error();
  }
}

}  // namespace tarvik
