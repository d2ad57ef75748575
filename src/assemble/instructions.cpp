// The instruction productions: a mnemonic followed by fixed tokens or by one operand class.
// A production only names the operand form it parsed; the opcode and the length come from the
// mnemonic's row for that form in instruction_forms.

#include <cstdint>

#include "assemble/code_emitter.h"
#include "assemble/instruction_forms.h"
#include "assemble/parser.h"
#include "assemble/stack_check.h"
#include "assemble/value_checks.h"
#include "base/diagnostics.h"
#include "scan/symbol_table.h"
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
///                |  (JMP | CALL) expr                                 (parse_generic_jump)
std::int32_t Parser::parse_instruction(int shifted) {
  const StackCheck check(depth_);
  const int mnemonic = shifted != 0 ? shifted : peek();
  if (shifted != 0) {
    ++depth_;
  } else {
    shift();
  }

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

    case TK_CALL:
      return parse_generic_jump(true);

    case TK_JMP:
      if (peek() != '@') return parse_generic_jump(false);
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

namespace {

// What a generic JMP or CALL became in the first pass. A target that the first pass knows
// (a label above, a symbol) decides it: SJMP when the offset fits, else AJMP or ACALL when
// the target lies in the 2K page of the next instruction, else LJMP or LCALL. A target
// further down is taken as near, two bytes: SJMP, else AJMP (ACALL for a CALL), chosen in the
// second pass. When the end of the first pass shows that two bytes do not reach it, that
// jump is long (LJMP, LCALL) in a first pass run again (Parser::jumps_grew); one that still
// does not reach in the second pass is an error there, never other bytes.
enum JumpChoice : std::uint8_t {
  short_jump,
  page_jump,
  long_jump,
  near_jump,
  page_call,
  long_call
};

bool in_same_page(std::uint32_t target, std::uint32_t next_address) {
  return ((target ^ next_address) & ~std::uint32_t{0x7FF}) == 0;
}

bool in_short_reach(std::uint32_t target, std::uint32_t next_address) {
  const auto offset = static_cast<std::int32_t>(target - next_address);
  return offset >= -128 && offset <= 127;
}

}  // namespace

void Parser::check_near_jumps() {
  for (const NearJump& jump : near_jumps_) {
    if (!jump.target->defined()) continue;
    const auto target = static_cast<std::uint32_t>(jump.target->value);
    const bool reaches = in_same_page(target, jump.next_address) ||
                         (!jump.call && in_short_reach(target, jump.next_address));
    if (reaches) continue;
    if (long_jumps_.size() <= jump.ordinal) long_jumps_.resize(jump.ordinal + 1, false);
    long_jumps_[jump.ordinal] = true;
    jumps_grew_ = true;
  }
}

///  instruction ::= JMP expr | CALL expr     (the word shifted)
std::int32_t Parser::parse_generic_jump(bool call) {
  target_at_ = operand_offset();
  first_undefined_ = nullptr;
  const ExprValue value = parse_expr();
  if (peek() != '\n') syntax_error();
  reduce(1);
  const auto target = static_cast<std::uint32_t>(value.number);
  const std::uint32_t next_address = static_cast<std::uint32_t>(emitter_.location_counter) + 2u;

  JumpChoice choice = near_jump;
  if (state_.current_pass == Pass::define) {
    const std::size_t ordinal = jump_choices_.size();
    if (!value.defined) {
      const bool forced_long = ordinal < long_jumps_.size() && long_jumps_[ordinal];
      choice = forced_long ? (call ? long_call : long_jump) : call ? page_call : near_jump;
      // Whether two bytes reach is known once the target is: at the end of this pass.
      if (!forced_long && first_undefined_ != nullptr) {
        near_jumps_.push_back({ordinal, next_address, first_undefined_, call});
      }
    } else if (call) {
      choice = in_same_page(target, next_address) ? page_call : long_call;
    } else if (in_short_reach(target, next_address)) {
      choice = short_jump;
    } else {
      choice = in_same_page(target, next_address) ? page_jump : long_jump;
    }
    jump_choices_.push_back(choice);
  } else {
    // The second pass keeps the first pass's lengths, so the addresses stay as they were.
    choice = jumps_replayed_ < jump_choices_.size()
                 ? static_cast<JumpChoice>(jump_choices_[jumps_replayed_++])
                 : long_jump;
    if (choice == near_jump) {
      if (in_short_reach(target, next_address)) {
        choice = short_jump;
      } else if (in_same_page(target, next_address)) {
        choice = page_jump;
      } else {
        DiagnosticDetail detail;
        detail.offset = target_at_;
        detail.message = "the target lies further down, beyond SJMP's and AJMP's reach";
        detail.hint = "write LJMP";
        diag_.fatal("JMP to a later target out of reach of two bytes", detail);
      }
    } else if (choice == page_call && !in_same_page(target, next_address)) {
      DiagnosticDetail detail;
      detail.offset = target_at_;
      detail.message = "the target lies further down, outside the 2K page of ACALL";
      detail.hint = "write LCALL";
      diag_.fatal("CALL to a later target outside the current 2K page", detail);
    }
  }

  int mnemonic = TK_LJMP;
  OperandMode mode;
  const auto high = static_cast<std::uint8_t>((target >> 8) & 0xFFu);
  const auto page_bits = static_cast<int>(((target >> 8) & 7u) << 5);
  switch (choice) {
    case short_jump: {
      mnemonic = TK_SJMP;
      const std::int32_t offset = values_final() ? relative_offset(value.number, 2) : 0;
      mode = make_mode(OperandForm::rel, 0, offset);
      break;
    }
    case page_jump:
    case near_jump:
    case page_call:
      mnemonic = choice == page_call ? TK_ACALL : TK_AJMP;
      mode = make_mode(OperandForm::addr11, page_bits, value.number);
      break;
    case long_jump:
    case long_call:
      mnemonic = choice == long_call ? TK_LCALL : TK_LJMP;
      if (values_final() && !in_word_range(value.number)) {
        value_error("Address greater than 16-bits",
                    explain_range(current_line(), target_at_, value.number, false));
      }
      mode = make_mode(OperandForm::addr16, 0, high, value.number);
      break;
  }
  const std::int32_t length = emit_instruction(mnemonic, mode);
  reduce(2);
  return length;
}

}  // namespace tarvik
