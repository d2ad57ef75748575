// The instruction productions: a mnemonic followed by fixed tokens or by one operand class.
// A production only names the operand form it parsed; the opcode and the length come from the
// mnemonic's row for that form in instruction_forms.

#include <cstdint>

#include "assemble/code_emitter.h"
#include "assemble/instruction_forms.h"
#include "assemble/parser.h"
#include "assemble/stack_check.h"
#include "base/diagnostics.h"
#include "scan/token.h"

namespace tarvik {

std::int32_t Parser::emit_instruction(int mnemonic, const OperandMode& mode) {
  // The operand classes admit a few forms that the 8051 lacks (XCHD with a source other than
  // @Ri, SETB A); they end the run before a byte is emitted, in the first pass already.
  const InstructionForm* row = find_instruction_form(mnemonic, mode.form);
  if (row == nullptr) diag_.fatal("Invalid addressing mode", explain_missing_form(current_line()));
  emitter_.put_code_byte(row->opcode | mode.opcode_bits);
  if (row->length >= 2) emitter_.put_code_byte(mode.operand1);
  if (row->length >= 3) emitter_.put_code_byte(mode.operand2);
  return row->length;
}

///  instruction ::= (NOP | RET | RETI)
///                |  (RL | RLC | RR | RRC | SWAP | DA) TK_A
///                |  (MUL | DIV) TK_AB
///                |  JMP '@' TK_A '+' TK_DPTR  |  JMP '@' TK_DPTR '+' TK_A
///                |  MOVC TK_A ',' '@' (TK_A '+' (TK_DPTR | TK_PC) | (TK_DPTR | TK_PC) '+' TK_A)
///                |  MOVX TK_A ',' '@' (TK_DPTR | indirect_register)
///                |  MOVX '@' (TK_DPTR | indirect_register) ',' TK_A
///                |  (ADD | ADDC | SUBB | XCH | XCHD) acc_source
///                |  (MOV | ANL | ORL | XRL) data operands      (operand_forms.cpp)
///                |  INC TK_DPTR  |  (INC | DEC) inc_dec_operand
///                |  (CLR | CPL | SETB) bit_or_acc_operand
///                |  (PUSH | POP) byte_operand
///                |  (AJMP | ACALL) page_target  |  (LJMP | LCALL) long_target
///                |  (JC | JNC | JZ | JNZ | SJMP) rel_target
///                |  (JB | JNB | JBC) bit_branch_operands
///                |  CJNE cjne_operands  |  DJNZ djnz_operands
std::int32_t Parser::parse_instruction() {
  const StackCheck check(depth_);
  const int mnemonic = peek();
  shift();

  // Completes `instruction -> mnemonic ...` of `rhs_length` symbols with one emission.
  const auto finish = [&](int rhs_length, const OperandMode& mode) {
    const std::int32_t length = emit_instruction(mnemonic, mode);
    reduce(rhs_length);
    return length;
  };

  switch (mnemonic) {
    case TK_NOP:
    case TK_RET:
    case TK_RETI:
      return finish(1, make_mode(OperandForm::none));

    case TK_RL:
    case TK_RLC:
    case TK_RR:
    case TK_RRC:
    case TK_SWAP:
    case TK_DA:
      expect(TK_A);
      return finish(2, make_mode(OperandForm::a));

    case TK_MUL:
    case TK_DIV:
      expect(TK_AB);
      return finish(2, make_mode(OperandForm::ab));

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
      return finish(5, make_mode(OperandForm::at_a_dptr));

    case TK_MOVC: {
      // A,@A+DPTR or A,@A+PC; either addend may come first.
      expect(TK_A);
      expect(',');
      expect('@');
      OperandForm form = OperandForm::a_at_a_dptr;
      if (peek() == TK_A) {
        shift();
        expect('+');
        if (peek() == TK_PC)
          form = OperandForm::a_at_a_pc;
        else if (peek() != TK_DPTR)
          syntax_error();
        shift();
      } else {
        if (peek() == TK_PC)
          form = OperandForm::a_at_a_pc;
        else if (peek() != TK_DPTR)
          syntax_error();
        shift();
        expect('+');
        expect(TK_A);
      }
      return finish(7, make_mode(form));
    }

    case TK_MOVX: {
      if (peek() == TK_A) {
        shift();
        expect(',');
        expect('@');
        if (peek() == TK_DPTR) {
          shift();
          return finish(5, make_mode(OperandForm::a_at_dptr));
        }
        const int i = parse_indirect_register();
        return finish(5, make_mode(OperandForm::a_at_ri, i));
      }
      expect('@');
      if (peek() == TK_DPTR) {
        shift();
        expect(',');
        expect(TK_A);
        return finish(5, make_mode(OperandForm::at_dptr_a));
      }
      const int i = parse_indirect_register();
      expect(',');
      expect(TK_A);
      return finish(5, make_mode(OperandForm::at_ri_a, i));
    }

    case TK_ADD:
    case TK_ADDC:
    case TK_SUBB:
    case TK_XCHD: {
      const OperandMode mode = parse_acc_source();
      if (mode.form == OperandForm::a_direct && mnemonic != TK_XCHD) check_direct_source();
      return finish(2, mode);
    }

    case TK_XCH: {
      // The one form that the 8051 lacks with a message of its own.
      const OperandMode mode = parse_acc_source();
      if (mode.form == OperandForm::a_data) {
        diag_.fatal("Immediate mode is illegal", explain_missing_form(current_line()));
      }
      return finish(2, mode);
    }

    case TK_MOV:
    case TK_ANL:
    case TK_ORL:
    case TK_XRL:
      return finish(2, parse_data_operands(mnemonic));

    case TK_INC:
      if (peek() == TK_DPTR) {
        shift();
        return finish(2, make_mode(OperandForm::dptr));
      }
      [[fallthrough]];
    case TK_DEC:
      return finish(2, parse_inc_dec_operand());

    case TK_CLR:
    case TK_CPL:
    case TK_SETB:
      return finish(2, parse_bit_or_acc_operand());

    case TK_PUSH:
    case TK_POP:
      return finish(2, make_mode(OperandForm::direct, 0, parse_byte_operand()));

    case TK_AJMP:
    case TK_ACALL:
      return finish(2, parse_page_target());

    case TK_LJMP:
    case TK_LCALL:
      return finish(2, parse_long_target());

    case TK_JC:
    case TK_JNC:
    case TK_JZ:
    case TK_JNZ:
    case TK_SJMP:
      return finish(2, parse_rel_target());

    case TK_JB:
    case TK_JNB:
    case TK_JBC:
      return finish(2, parse_bit_branch_operands());

    case TK_CJNE:
      return finish(2, parse_cjne_operands());

    case TK_DJNZ:
      return finish(2, parse_djnz_operands());

    default:
      syntax_error();
  }
}

}  // namespace tarvik
