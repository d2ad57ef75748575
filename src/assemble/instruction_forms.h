#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tarvik {

/// How an instruction's operands are written. In the comments Rn is a register R0-R7, @Ri
/// R0 or R1 used as a pointer, direct an internal RAM or SFR address, #data an immediate
/// value, bit a bit address and rel a relative branch target.
enum class OperandForm : std::uint8_t {
  none,            ///< no operand
  a,               ///< A
  ab,              ///< AB
  c,               ///< C
  dptr,            ///< DPTR
  rn,              ///< Rn
  at_ri,           ///< @Ri
  direct,          ///< direct
  bit,             ///< bit
  rel,             ///< rel
  addr11,          ///< an address in the 2K page of the next instruction
  addr16,          ///< a 16-bit address
  at_a_dptr,       ///< @A+DPTR, also written @DPTR+A
  a_rn,            ///< A,Rn
  a_direct,        ///< A,direct
  a_at_ri,         ///< A,@Ri
  a_data,          ///< A,#data
  a_at_a_dptr,     ///< A,@A+DPTR, also written A,@DPTR+A
  a_at_a_pc,       ///< A,@A+PC, also written A,@PC+A
  a_at_dptr,       ///< A,@DPTR
  at_ri_a,         ///< @Ri,A
  at_dptr_a,       ///< @DPTR,A
  direct_a,        ///< direct,A
  direct_data,     ///< direct,#data
  c_bit,           ///< C,bit
  c_not_bit,       ///< C,/bit, also written C,!bit
  bit_c,           ///< bit,C, also written byte.n,C
  rn_a,            ///< Rn,A
  rn_direct,       ///< Rn,direct
  rn_data,         ///< Rn,#data
  direct_rn,       ///< direct,Rn
  direct_direct,   ///< dest,src, both direct
  direct_at_ri,    ///< direct,@Ri
  at_ri_direct,    ///< @Ri,direct
  at_ri_data,      ///< @Ri,#data
  dptr_data16,     ///< DPTR,#data16
  bit_rel,         ///< bit,rel
  rn_rel,          ///< Rn,rel
  direct_rel,      ///< direct,rel
  a_direct_rel,    ///< A,direct,rel
  a_data_rel,      ///< A,#data,rel
  rn_data_rel,     ///< Rn,#data,rel
  at_ri_data_rel,  ///< @Ri,#data,rel
};

inline constexpr std::size_t operand_form_count =
    static_cast<std::size_t>(OperandForm::at_ri_data_rel) + 1;

/// How each form is written, in the order of OperandForm: its operands separated by commas
/// (the spellings of the comments above, without their alternatives).
inline constexpr std::array<std::string_view, operand_form_count> operand_form_spellings = {
    "",
    "A",
    "AB",
    "C",
    "DPTR",
    "Rn",
    "@Ri",
    "direct",
    "bit",
    "rel",
    "addr11",
    "addr16",
    "@A+DPTR",
    "A,Rn",
    "A,direct",
    "A,@Ri",
    "A,#data",
    "A,@A+DPTR",
    "A,@A+PC",
    "A,@DPTR",
    "@Ri,A",
    "@DPTR,A",
    "direct,A",
    "direct,#data",
    "C,bit",
    "C,/bit",
    "bit,C",
    "Rn,A",
    "Rn,direct",
    "Rn,#data",
    "direct,Rn",
    "direct,direct",
    "direct,@Ri",
    "@Ri,direct",
    "@Ri,#data",
    "DPTR,#data16",
    "bit,rel",
    "Rn,rel",
    "direct,rel",
    "A,direct,rel",
    "A,#data,rel",
    "Rn,#data,rel",
    "@Ri,#data,rel",
};

constexpr std::string_view operand_form_spelling(OperandForm form) {
  return operand_form_spellings[static_cast<std::size_t>(form)];
}

/// How many operands the form has: 0 to 3.
constexpr int operand_count(OperandForm form) {
  const std::string_view spelling = operand_form_spelling(form);
  if (spelling.empty()) return 0;
  int count = 1;
  for (const char c : spelling) count += c == ',' ? 1 : 0;
  return count;
}

/// The opcode bits that a form's operands fill in: the register number of Rn, the pointer
/// register of @Ri, or bits 10-8 of an 11-bit address in bits 7-5; 0 for every other form.
constexpr std::uint8_t opcode_field(OperandForm form) {
  switch (form) {
    case OperandForm::rn:
    case OperandForm::a_rn:
    case OperandForm::rn_a:
    case OperandForm::rn_direct:
    case OperandForm::rn_data:
    case OperandForm::direct_rn:
    case OperandForm::rn_rel:
    case OperandForm::rn_data_rel:
      return 0x07;
    case OperandForm::at_ri:
    case OperandForm::a_at_ri:
    case OperandForm::at_ri_a:
    case OperandForm::direct_at_ri:
    case OperandForm::at_ri_direct:
    case OperandForm::at_ri_data:
    case OperandForm::at_ri_data_rel:
      return 0x01;
    case OperandForm::addr11:
      return 0xE0;
    default:
      return 0x00;
  }
}

/// One instruction form: the mnemonic's token kind, how the operands are written, the opcode
/// (with the form's opcode_field clear), the instruction's length in bytes and the machine
/// cycles it takes (1, 2 or 4; twelve oscillator periods each).
struct InstructionForm {
  int mnemonic;
  OperandForm form;
  std::uint8_t opcode;
  std::uint8_t length;
  std::uint8_t cycles;
};

/// Every form of the 8051 instruction set, grouped by mnemonic in token order.
extern const std::array<InstructionForm, 111> instruction_forms;

/// The rows of a mnemonic token, in table order; empty for a token that is no mnemonic.
std::span<const InstructionForm> forms_of(int mnemonic);

/// The row of a mnemonic token and form; nullptr when the mnemonic has no such form.
const InstructionForm* find_instruction_form(int mnemonic, OperandForm form);

/// The row whose form encodes `opcode`; nullptr for A5, the one byte that no row encodes.
const InstructionForm* decode_opcode(std::uint8_t opcode);

/// An instruction's operands as encoding needs them: the form, the bits OR-ed into the opcode
/// and the operand bytes in emission order (as many as the form's length leaves after the
/// opcode).
struct OperandMode {
  OperandForm form = OperandForm::none;
  std::uint8_t opcode_bits = 0;
  std::uint8_t operand1 = 0;
  std::uint8_t operand2 = 0;
};

/// The mode of `form` with `opcode_bits` and the low 8 bits of each operand value.
constexpr OperandMode make_mode(OperandForm form, int opcode_bits = 0, std::int32_t operand1 = 0,
                                std::int32_t operand2 = 0) {
  return OperandMode{form, static_cast<std::uint8_t>(opcode_bits),
                     static_cast<std::uint8_t>(static_cast<std::uint32_t>(operand1) & 0xFFu),
                     static_cast<std::uint8_t>(static_cast<std::uint32_t>(operand2) & 0xFFu)};
}

}  // namespace tarvik
