/*
 * Holds the 8051 instruction set as one table of mnemonic, operand form, opcode, length and
 * cycles, and answers lookups in it from both directions. Compile-time checks first prove the
 * table's order, uniqueness, lengths and opcode coverage, so a wrong edit to a row tends to stop
 * the build rather than reach the lookups. Two byte arrays are then derived from the table, one
 * keyed by mnemonic and form, the other by opcode. The lookups by form and by opcode read those
 * arrays and hand out pointers into the table, while listing a mnemonic's forms scans the table
 * and relies on its grouping.
 */
#include "assemble/instruction_forms.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "scan/token.h"

namespace tarvik {

namespace {

using enum OperandForm;

// Counts both ends of the token range, hence the + 1. It sizes the outer dimension of the row
// index, so the mnemonic tokens must be consecutive numbers.
constexpr std::size_t mnemonic_count = last_mnemonic - first_mnemonic + 1;

}  // namespace

// Grouped by mnemonic in token order; a mnemonic's forms keep the order of its opcode list
// in the instruction-set reference, with which the tests compare them. Where the form has an
// opcode_field, the opcode is the one of R0, @R0 or page 0.
constexpr std::array<InstructionForm, 111> instruction_forms = {{
    {TK_ACALL, addr11, 0x11, 2, 2},
    {TK_ADD, a_rn, 0x28, 1, 1},
    {TK_ADD, a_direct, 0x25, 2, 1},
    {TK_ADD, a_at_ri, 0x26, 1, 1},
    {TK_ADD, a_data, 0x24, 2, 1},
    {TK_ADDC, a_rn, 0x38, 1, 1},
    {TK_ADDC, a_direct, 0x35, 2, 1},
    {TK_ADDC, a_at_ri, 0x36, 1, 1},
    {TK_ADDC, a_data, 0x34, 2, 1},
    {TK_AJMP, addr11, 0x01, 2, 2},
    {TK_ANL, a_rn, 0x58, 1, 1},
    {TK_ANL, a_direct, 0x55, 2, 1},
    {TK_ANL, a_at_ri, 0x56, 1, 1},
    {TK_ANL, a_data, 0x54, 2, 1},
    {TK_ANL, direct_a, 0x52, 2, 1},
    {TK_ANL, direct_data, 0x53, 3, 2},
    {TK_ANL, c_bit, 0x82, 2, 2},
    {TK_ANL, c_not_bit, 0xB0, 2, 2},
    {TK_CJNE, a_direct_rel, 0xB5, 3, 2},
    {TK_CJNE, a_data_rel, 0xB4, 3, 2},
    {TK_CJNE, rn_data_rel, 0xB8, 3, 2},
    {TK_CJNE, at_ri_data_rel, 0xB6, 3, 2},
    {TK_CLR, a, 0xE4, 1, 1},
    {TK_CLR, c, 0xC3, 1, 1},
    {TK_CLR, bit, 0xC2, 2, 1},
    {TK_CPL, a, 0xF4, 1, 1},
    {TK_CPL, c, 0xB3, 1, 1},
    {TK_CPL, bit, 0xB2, 2, 1},
    {TK_DA, a, 0xD4, 1, 1},
    {TK_DEC, a, 0x14, 1, 1},
    {TK_DEC, rn, 0x18, 1, 1},
    {TK_DEC, direct, 0x15, 2, 1},
    {TK_DEC, at_ri, 0x16, 1, 1},
    {TK_DIV, ab, 0x84, 1, 4},
    {TK_DJNZ, rn_rel, 0xD8, 2, 2},
    {TK_DJNZ, direct_rel, 0xD5, 3, 2},
    {TK_INC, a, 0x04, 1, 1},
    {TK_INC, rn, 0x08, 1, 1},
    {TK_INC, direct, 0x05, 2, 1},
    {TK_INC, at_ri, 0x06, 1, 1},
    {TK_INC, dptr, 0xA3, 1, 2},
    {TK_JB, bit_rel, 0x20, 3, 2},
    {TK_JBC, bit_rel, 0x10, 3, 2},
    {TK_JC, rel, 0x40, 2, 2},
    {TK_JMP, at_a_dptr, 0x73, 1, 2},
    {TK_JNB, bit_rel, 0x30, 3, 2},
    {TK_JNC, rel, 0x50, 2, 2},
    {TK_JNZ, rel, 0x70, 2, 2},
    {TK_JZ, rel, 0x60, 2, 2},
    {TK_LCALL, addr16, 0x12, 3, 2},
    {TK_LJMP, addr16, 0x02, 3, 2},
    {TK_MOV, a_rn, 0xE8, 1, 1},
    {TK_MOV, a_direct, 0xE5, 2, 1},
    {TK_MOV, a_at_ri, 0xE6, 1, 1},
    {TK_MOV, a_data, 0x74, 2, 1},
    {TK_MOV, direct_a, 0xF5, 2, 1},
    {TK_MOV, direct_data, 0x75, 3, 2},
    {TK_MOV, rn_a, 0xF8, 1, 1},
    {TK_MOV, rn_direct, 0xA8, 2, 2},
    {TK_MOV, rn_data, 0x78, 2, 1},
    {TK_MOV, direct_rn, 0x88, 2, 2},
    {TK_MOV, direct_direct, 0x85, 3, 2},
    {TK_MOV, direct_at_ri, 0x86, 2, 2},
    {TK_MOV, at_ri_a, 0xF6, 1, 1},
    {TK_MOV, at_ri_direct, 0xA6, 2, 2},
    {TK_MOV, at_ri_data, 0x76, 2, 1},
    {TK_MOV, dptr_data16, 0x90, 3, 2},
    {TK_MOV, c_bit, 0xA2, 2, 1},
    {TK_MOV, bit_c, 0x92, 2, 2},
    {TK_MOVC, a_at_a_dptr, 0x93, 1, 2},
    {TK_MOVC, a_at_a_pc, 0x83, 1, 2},
    {TK_MOVX, a_at_ri, 0xE2, 1, 2},
    {TK_MOVX, a_at_dptr, 0xE0, 1, 2},
    {TK_MOVX, at_ri_a, 0xF2, 1, 2},
    {TK_MOVX, at_dptr_a, 0xF0, 1, 2},
    {TK_NOP, none, 0x00, 1, 1},
    {TK_MUL, ab, 0xA4, 1, 4},
    {TK_ORL, a_rn, 0x48, 1, 1},
    {TK_ORL, a_direct, 0x45, 2, 1},
    {TK_ORL, a_at_ri, 0x46, 1, 1},
    {TK_ORL, a_data, 0x44, 2, 1},
    {TK_ORL, direct_a, 0x42, 2, 1},
    {TK_ORL, direct_data, 0x43, 3, 2},
    {TK_ORL, c_bit, 0x72, 2, 2},
    {TK_ORL, c_not_bit, 0xA0, 2, 2},
    {TK_POP, direct, 0xD0, 2, 2},
    {TK_PUSH, direct, 0xC0, 2, 2},
    {TK_RET, none, 0x22, 1, 2},
    {TK_RETI, none, 0x32, 1, 2},
    {TK_RL, a, 0x23, 1, 1},
    {TK_RLC, a, 0x33, 1, 1},
    {TK_RR, a, 0x03, 1, 1},
    {TK_RRC, a, 0x13, 1, 1},
    {TK_SETB, c, 0xD3, 1, 1},
    {TK_SETB, bit, 0xD2, 2, 1},
    {TK_SJMP, rel, 0x80, 2, 2},
    {TK_SUBB, a_rn, 0x98, 1, 1},
    {TK_SUBB, a_direct, 0x95, 2, 1},
    {TK_SUBB, a_at_ri, 0x96, 1, 1},
    {TK_SUBB, a_data, 0x94, 2, 1},
    {TK_SWAP, a, 0xC4, 1, 1},
    {TK_XCH, a_rn, 0xC8, 1, 1},
    {TK_XCH, a_direct, 0xC5, 2, 1},
    {TK_XCH, a_at_ri, 0xC6, 1, 1},
    {TK_XCHD, a_at_ri, 0xD6, 1, 1},
    {TK_XRL, a_rn, 0x68, 1, 1},
    {TK_XRL, a_direct, 0x65, 2, 1},
    {TK_XRL, a_at_ri, 0x66, 1, 1},
    {TK_XRL, a_data, 0x64, 2, 1},
    {TK_XRL, direct_a, 0x62, 2, 1},
    {TK_XRL, direct_data, 0x63, 3, 2},
}};

namespace {

// The enumerator's number serves directly as an array index, so the forms must be numbered from 0
// to below operand_form_count.
constexpr std::size_t form_index(OperandForm form) {
  return static_cast<std::size_t>(form);
}

// Walks the rows once, letting the mnemonic either stay the same or rise by one. forms_of depends
// on this, since it takes one unbroken run of rows as a mnemonic's whole group.
constexpr bool grouped_in_token_order() {
  int previous = first_mnemonic;
  for (const InstructionForm& row : instruction_forms) {
    // A mnemonic lower than the one before means that a group is split or out of place.
    if (row.mnemonic < previous || row.mnemonic > last_mnemonic) return false;
    // A mnemonic may not be skipped: each one has at least one form.
    if (row.mnemonic > previous + 1) return false;
    previous = row.mnemonic;
  }
  // The loop alone would accept a table that starts at first_mnemonic + 1, or one that stops
  // early; these two comparisons pin both ends.
  return instruction_forms.front().mnemonic == first_mnemonic && previous == last_mnemonic;
}
static_assert(grouped_in_token_order(), "one group of forms per mnemonic, in token order");

// Compares each pair of rows. If a mnemonic and form came twice, the later row would overwrite the
// earlier one in make_row_index and the first could not be found by form.
constexpr bool no_form_twice() {
  for (std::size_t i = 0; i < instruction_forms.size(); ++i) {
    for (std::size_t j = i + 1; j < instruction_forms.size(); ++j) {
      if (instruction_forms[i].mnemonic == instruction_forms[j].mnemonic &&
          instruction_forms[i].form == instruction_forms[j].form) {
        return false;
      }
    }
  }
  return true;
}
static_assert(no_form_twice(), "a mnemonic has each operand form at most once");

// An instruction is one to three bytes, and its length follows from its form alone: both
// passes count it before any operand value is known.
constexpr bool lengths_follow_forms() {
  // Zero marks a form that no row has shown yet. That is unambiguous because a length of 0 is
  // rejected before it could be stored.
  std::array<std::uint8_t, operand_form_count> length_of{};
  for (const InstructionForm& row : instruction_forms) {
    if (row.length < 1 || row.length > 3) return false;
    std::uint8_t& length = length_of[form_index(row.form)];
    if (length != 0 && length != row.length) return false;
    length = row.length;
  }
  return true;
}
static_assert(lengths_follow_forms(), "lengths 1 to 3, the same for every row of a form");

// Operand bits are combined with the opcode by OR, which only works on clear bits. With a field of
// 0x07, a base of 0x29 instead of 0x28 would give 0x29 for both R0 and R1, and 0x28 for neither.
constexpr bool opcode_fields_clear() {
  for (const InstructionForm& row : instruction_forms) {
    if ((row.opcode & opcode_field(row.form)) != 0) return false;
  }
  return true;
}
static_assert(opcode_fields_clear(), "the bits that the operands fill in are clear");

// A form's opcode field is that of its register or page operand, which its spelling shows.
constexpr bool spellings_match_fields() {
  // Goes through the forms themselves rather than the table's rows, so a form that no row uses is
  // checked too.
  for (std::size_t i = 0; i < operand_form_count; ++i) {
    const auto form = static_cast<OperandForm>(i);
    const std::string_view spelling = operand_form_spelling(form);
    // Rn takes the low three bits, @Ri the lowest one, and addr11 the top three, which hold
    // address bits 8 to 10. ACALL into page 3 is thus 0x11 | 0x60 = 0x71.
    const std::uint8_t expected = spelling.find("Rn") != std::string_view::npos    ? 0x07
                                  : spelling.find("@Ri") != std::string_view::npos ? 0x01
                                  : spelling == "addr11"                           ? 0xE0
                                                                                   : 0x00;
    if (opcode_field(form) != expected) return false;
  }
  return true;
}
static_assert(spellings_match_fields(), "each spelling agrees with its form's opcode field");

// The bytes that one operand, as a spelling writes it, adds after the opcode.
constexpr int operand_bytes(std::string_view operand) {
  if (operand == "addr16" || operand == "#data16") return 2;
  // addr11 adds one byte, not two, because its upper three bits travel in the opcode.
  if (operand == "direct" || operand == "#data" || operand == "bit" || operand == "/bit" ||
      operand == "rel" || operand == "addr11") {
    return 1;
  }
  // Operands such as A or Rn are part of the opcode. A misspelled operand also lands here, and
  // then shows up as a length that disagrees with the row.
  return 0;
}

// Each row's length is its opcode and the bytes of the operands that its spelling names.
constexpr bool lengths_follow_spellings() {
  for (const InstructionForm& row : instruction_forms) {
    std::string_view spelling = operand_form_spelling(row.form);
    int length = 1;
    // Takes one operand per turn, up to the next comma. "direct,#data" gives 1 + 1 + 1 = 3, the
    // length of its MOV row; an empty spelling skips the loop and leaves the opcode alone, 1.
    while (!spelling.empty()) {
      const std::size_t comma = spelling.find(',');
      length += operand_bytes(spelling.substr(0, comma));
      // Without a comma, substr(0, comma) above has already taken the rest, so the spelling is
      // emptied to end the loop.
      spelling = comma == std::string_view::npos ? std::string_view() : spelling.substr(comma + 1);
    }
    if (length != row.length) return false;
  }
  return true;
}
static_assert(lengths_follow_spellings(), "a row's length is what its operands' spelling holds");

// Every byte value but A5 is the opcode of exactly one form with one value of its field, so
// the table is the whole 8051 instruction set and encodes no byte twice.
constexpr bool every_opcode_but_a5_once() {
  std::array<int, 256> uses{};
  for (const InstructionForm& row : instruction_forms) {
    const unsigned field = opcode_field(row.form);
    for (unsigned bits = 0; bits < 256; ++bits) {
      // Keeps just the values that lie wholly inside the field, 0 included: eight for 0x07 or
      // 0xE0, two for 0x01, one for no field. The row with 0xE8 therefore counts 0xE8 to 0xEF once
      // each.
      if ((bits & ~field) == 0) ++uses[row.opcode | bits];
    }
  }
  for (unsigned opcode = 0; opcode < 256; ++opcode) {
    if (uses[opcode] != (opcode == 0xA5 ? 0 : 1)) return false;
  }
  return true;
}
static_assert(every_opcode_but_a5_once(), "each of the 255 opcodes exactly once, never A5");

constexpr bool cycles_one_two_or_four() {
  for (const InstructionForm& row : instruction_forms) {
    // Only the set of values is checked; which rows take 1 cycle and which take 2 rests on the
    // table itself. The 4 belongs to MUL and DIV.
    if (row.cycles != 1 && row.cycles != 2 && row.cycles != 4) return false;
  }
  return true;
}
static_assert(cycles_one_two_or_four(), "an instruction takes 1, 2 or 4 machine cycles");

// For each opcode byte, one more than the index of the row that encodes it; 0 for A5.
constexpr std::array<std::uint8_t, 256> make_opcode_rows() {
  std::array<std::uint8_t, 256> rows{};
  for (std::size_t i = 0; i < instruction_forms.size(); ++i) {
    const InstructionForm& row = instruction_forms[i];
    const unsigned field = opcode_field(row.form);
    for (unsigned bits = 0; bits < 256; ++bits) {
      // No entry is written twice, as every_opcode_but_a5_once has shown. ACALL, at index 0,
      // stores 1 in 0x11, 0x31 and so on up to 0xF1.
      if ((bits & ~field) == 0) rows[row.opcode | bits] = static_cast<std::uint8_t>(i + 1);
    }
  }
  return rows;
}

constexpr std::array<std::uint8_t, 256> opcode_rows = make_opcode_rows();

// For each mnemonic and form, one more than the index of its row; 0 where there is none.
using RowIndex = std::array<std::array<std::uint8_t, operand_form_count>, mnemonic_count>;

constexpr RowIndex make_row_index() {
  RowIndex index{};
  for (std::size_t i = 0; i < instruction_forms.size(); ++i) {
    const InstructionForm& row = instruction_forms[i];
    // Subtracting first_mnemonic makes the outer index start at 0. The row for ADD with a_rn has
    // index 1, so it stores 2 in outer slot 1.
    index[static_cast<std::size_t>(row.mnemonic - first_mnemonic)][form_index(row.form)] =
        static_cast<std::uint8_t>(i + 1);
  }
  return index;
}
// Entries are index plus one, so 255 rows is the limit: a 256th would store 256, which wraps to 0
// and reads as no form. The opcode array relies on the same bound.
static_assert(instruction_forms.size() < 256, "row numbers fit a byte");

constexpr RowIndex row_index = make_row_index();

}  // namespace

// Finds the first row of the mnemonic, then the first row after it with another one. A kind that
// is no mnemonic leaves both at the end of the table and gives an empty span. The span views the
// static table, so it stays valid and keeps the table's order.
std::span<const InstructionForm> forms_of(int mnemonic) {
  const auto first =
      std::find_if(instruction_forms.begin(), instruction_forms.end(),
                   [mnemonic](const InstructionForm& row) { return row.mnemonic == mnemonic; });
  const auto last =
      std::find_if(first, instruction_forms.end(),
                   [mnemonic](const InstructionForm& row) { return row.mnemonic != mnemonic; });
  return {first, last};
}

const InstructionForm* find_instruction_form(int mnemonic, OperandForm form) {
  // Any token kind may be passed in. Without this test, a kind below first_mnemonic would become a
  // huge index after the conversion to size_t. The form has no such test and must be a real
  // enumerator.
  if (mnemonic < first_mnemonic || mnemonic > last_mnemonic) return nullptr;
  const std::uint8_t row =
      row_index[static_cast<std::size_t>(mnemonic - first_mnemonic)][form_index(form)];
  // Undoes the plus one of the stored entry; 0 means that the mnemonic lacks this form.
  return row == 0 ? nullptr : &instruction_forms[row - 1u];
}

// Every byte value is a valid index, so no range test is needed; 0xA5 gives nullptr. The row found
// carries the base opcode, not the one passed in: 0xEB leads to the row with 0xE8, and the
// register number, 0xEB & 0x07 = 3, has to be taken from the byte itself.
const InstructionForm* decode_opcode(std::uint8_t opcode) {
  const std::uint8_t row = opcode_rows[opcode];
  return row == 0 ? nullptr : &instruction_forms[row - 1u];
}

}  // namespace tarvik
