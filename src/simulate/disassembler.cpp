/*
 * Turns the bytes at one code address into a line of assembly text. The opcode selects an
 * instruction-form row, and that row supplies everything else: the length, the token whose name is
 * looked up in the keyword table, and the operand form that decides how the following bytes are
 * shown. Operand bytes are read modulo 64 KB, so the caller must pass a full 64 KB image. Nothing
 * is kept between calls.
 */
#include "simulate/disassembler.h"

#include <cctype>
#include <cstdint>
#include <string>

#include "assemble/instruction_forms.h"
#include "base/text_sink.h"
#include "scan/keyword_table.h"

namespace tarvik {

namespace {

// The buffer has room for the prefix and eight digits, so `digits` must not exceed 8. The length
// comes from the returned end pointer, which is why no terminator is needed.
std::string hex(std::uint32_t value, int digits) {
  char text[10] = {'0', 'x'};
  char* end = format_hex(text + 2, value, digits, true);
  return {text, static_cast<std::size_t>(end - text)};
}

// The first table entry with the token wins, so table order decides if several names share one.
std::string mnemonic_text(int token) {
  for (const KeywordEntry& entry : keyword_table) {
    if (entry.token != token) continue;
    std::string upper(entry.name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
  }
  return "?";
}

std::string bit_text(std::uint8_t bit) {
  // Bits below 0x80 lie eight to a byte from 0x20 up; the others belong to the register whose
  // address is the bit number with its low three bits cleared. Bit 0x0A gives 0x21.2 and bit 0x8D
  // gives 0x88.5.
  const unsigned address = bit < 0x80 ? 0x20u + (bit >> 3) : bit & 0xF8u;
  return hex(address, 2) + "." + std::to_string(bit & 7u);
}

}  // namespace

Disassembly disassemble(const std::uint8_t* code, std::uint16_t address) {
  const std::uint8_t opcode = code[address];
  const InstructionForm* row = decode_opcode(opcode);
  if (row == nullptr) return {1, ".db " + hex(opcode, 2)};
  const auto operand = [&](unsigned n) { return code[static_cast<std::uint16_t>(address + n)]; };
  const auto relative = [&](unsigned n) {
    // The offset is signed and counts from the next instruction: a two-byte jump at 0x0100 with
    // offset 0xFE gives 0x0102 - 2 = 0x0100. The casts wrap the target within 64 KB.
    const auto next = static_cast<std::uint16_t>(address + row->length);
    return hex(static_cast<std::uint16_t>(next + static_cast<std::int8_t>(operand(n))), 4);
  };
  const std::string reg = "R" + std::to_string(opcode & 7u);
  const std::string pointer = "@R" + std::to_string(opcode & 1u);
  // These are read for every opcode, even a one-byte one, where they belong to the code that
  // follows; the form decides whether they are shown.
  const std::string d1 = hex(operand(1), 2);
  const std::string d2 = hex(operand(2), 2);
  const std::string imm1 = "#" + d1;
  const std::string imm2 = "#" + d2;
  std::string operands;
  using enum OperandForm;
  switch (row->form) {
    case none:
      break;
    case a:
      operands = "A";
      break;
    case ab:
      operands = "AB";
      break;
    case c:
      operands = "C";
      break;
    case dptr:
      operands = "DPTR";
      break;
    case rn:
      operands = reg;
      break;
    case at_ri:
      operands = pointer;
      break;
    case direct:
      operands = d1;
      break;
    case bit:
      operands = bit_text(operand(1));
      break;
    case rel:
      operands = relative(1);
      break;
    case addr11: {
      // The top five bits come from the next instruction's address, not this one's. Opcode 0x61 at
      // 0x07FE with operand 0x10 gives 0x0800 | 0x0300 | 0x10 = 0x0B10.
      const unsigned next = (address + 2u) & 0xF800u;
      operands = hex(next | ((opcode & 0xE0u) << 3) | operand(1), 4);
      break;
    }
    case addr16:
      operands = hex(static_cast<std::uint32_t>(operand(1) << 8 | operand(2)), 4);
      break;
    case at_a_dptr:
      operands = "@A+DPTR";
      break;
    case a_rn:
      operands = "A," + reg;
      break;
    case a_direct:
      operands = "A," + d1;
      break;
    case a_at_ri:
      operands = "A," + pointer;
      break;
    case a_data:
      operands = "A," + imm1;
      break;
    case a_at_a_dptr:
      operands = "A,@A+DPTR";
      break;
    case a_at_a_pc:
      operands = "A,@A+PC";
      break;
    case a_at_dptr:
      operands = "A,@DPTR";
      break;
    case at_ri_a:
      operands = pointer + ",A";
      break;
    case at_dptr_a:
      operands = "@DPTR,A";
      break;
    case direct_a:
      operands = d1 + ",A";
      break;
    case direct_data:
      operands = d1 + "," + imm2;
      break;
    case c_bit:
      operands = "C," + bit_text(operand(1));
      break;
    case c_not_bit:
      operands = "C,/" + bit_text(operand(1));
      break;
    case bit_c:
      operands = bit_text(operand(1)) + ",C";
      break;
    case rn_a:
      operands = reg + ",A";
      break;
    case rn_direct:
      operands = reg + "," + d1;
      break;
    case rn_data:
      operands = reg + "," + imm1;
      break;
    case direct_rn:
      operands = d1 + "," + reg;
      break;
    // The source operand comes first in the code.
    case direct_direct:
      operands = d2 + "," + d1;
      break;
    case direct_at_ri:
      operands = d1 + "," + pointer;
      break;
    case at_ri_direct:
      operands = pointer + "," + d1;
      break;
    case at_ri_data:
      operands = pointer + "," + imm1;
      break;
    case dptr_data16:
      operands = "DPTR,#" + hex(static_cast<std::uint32_t>(operand(1) << 8 | operand(2)), 4);
      break;
    case bit_rel:
      operands = bit_text(operand(1)) + "," + relative(2);
      break;
    // The register is part of the opcode, so the offset is the first operand byte here; forms with
    // an address, bit or constant before it take the second.
    case rn_rel:
      operands = reg + "," + relative(1);
      break;
    case direct_rel:
      operands = d1 + "," + relative(2);
      break;
    case a_direct_rel:
      operands = "A," + d1 + "," + relative(2);
      break;
    case a_data_rel:
      operands = "A," + imm1 + "," + relative(2);
      break;
    case rn_data_rel:
      operands = reg + "," + imm1 + "," + relative(2);
      break;
    case at_ri_data_rel:
      operands = pointer + "," + imm1 + "," + relative(2);
      break;
  }
  std::string text = mnemonic_text(row->mnemonic);
  // Forms without operands leave the text empty, and the mnemonic then gets no trailing blank.
  if (!operands.empty()) text += " " + operands;
  return {row->length, text};
}

}  // namespace tarvik
