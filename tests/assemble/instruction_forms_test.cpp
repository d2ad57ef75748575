// The instruction-form table against the 8051's reference opcode lists: each mnemonic's list
// as the instruction set orders it, and the operand forms that its positions stand for.

#include "assemble/instruction_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "scan/keyword_table.h"
#include "scan/token.h"

namespace tarvik {
namespace {

using enum OperandForm;

// Checks the table instruction_forms against a hand-written list of 8051 mnemonics, opcodes and
// operand forms. The tests turn each mnemonic into its token through the keyword table, then
// compare the rows of that token with the list, in order. Further tests check the table from other
// sides: its total size, the instruction length each form implies, lookup by mnemonic and form,
// and how the rows together cover the 256 opcode values. The tests share only constant data, so
// they can run in any order.
struct Reference {
  std::string_view mnemonic;
  // ACALL is listed as 0x11 alone, although pages 1 to 7 give 0x31 to 0xF1.
  std::vector<std::uint8_t> opcodes;  ///< The opcode list, R0, @R0 and page 0 where they vary.
  std::vector<OperandForm> forms;     ///< The forms that the list's positions stand for.
};

// The mnemonics in alphabetical order. MOVX gives @R0 and @R1 a position each; everywhere
// else one position is one form.
const Reference references[] = {
    {"acall", {0x11}, {addr11}},
    {"add", {0x28, 0x25, 0x26, 0x24}, {a_rn, a_direct, a_at_ri, a_data}},
    {"addc", {0x38, 0x35, 0x36, 0x34}, {a_rn, a_direct, a_at_ri, a_data}},
    {"ajmp", {0x01}, {addr11}},
    {"anl",
     {0x58, 0x55, 0x56, 0x54, 0x52, 0x53, 0x82, 0xB0},
     {a_rn, a_direct, a_at_ri, a_data, direct_a, direct_data, c_bit, c_not_bit}},
    {"cjne", {0xB5, 0xB4, 0xB8, 0xB6}, {a_direct_rel, a_data_rel, rn_data_rel, at_ri_data_rel}},
    {"clr", {0xE4, 0xC3, 0xC2}, {a, c, bit}},
    {"cpl", {0xF4, 0xB3, 0xB2}, {a, c, bit}},
    {"da", {0xD4}, {a}},
    {"dec", {0x14, 0x18, 0x15, 0x16}, {a, rn, direct, at_ri}},
    {"div", {0x84}, {ab}},
    {"djnz", {0xD8, 0xD5}, {rn_rel, direct_rel}},
    {"inc", {0x04, 0x08, 0x05, 0x06, 0xA3}, {a, rn, direct, at_ri, dptr}},
    {"jb", {0x20}, {bit_rel}},
    {"jbc", {0x10}, {bit_rel}},
    {"jc", {0x40}, {rel}},
    {"jmp", {0x73}, {at_a_dptr}},
    {"jnb", {0x30}, {bit_rel}},
    {"jnc", {0x50}, {rel}},
    {"jnz", {0x70}, {rel}},
    {"jz", {0x60}, {rel}},
    {"lcall", {0x12}, {addr16}},
    {"ljmp", {0x02}, {addr16}},
    {"mov",
     {0xE8, 0xE5, 0xE6, 0x74, 0xF5, 0x75, 0xF8, 0xA8, 0x78, 0x88, 0x85, 0x86, 0xF6, 0xA6, 0x76,
      0x90, 0xA2, 0x92},
     {a_rn, a_direct, a_at_ri, a_data, direct_a, direct_data, rn_a, rn_direct, rn_data, direct_rn,
      direct_direct, direct_at_ri, at_ri_a, at_ri_direct, at_ri_data, dptr_data16, c_bit, bit_c}},
    {"movc", {0x93, 0x83}, {a_at_a_dptr, a_at_a_pc}},
    {"movx", {0xE2, 0xE3, 0xE0, 0xF2, 0xF3, 0xF0}, {a_at_ri, a_at_dptr, at_ri_a, at_dptr_a}},
    {"mul", {0xA4}, {ab}},
    {"nop", {0x00}, {none}},
    {"orl",
     {0x48, 0x45, 0x46, 0x44, 0x42, 0x43, 0x72, 0xA0},
     {a_rn, a_direct, a_at_ri, a_data, direct_a, direct_data, c_bit, c_not_bit}},
    {"pop", {0xD0}, {direct}},
    {"push", {0xC0}, {direct}},
    {"ret", {0x22}, {none}},
    {"reti", {0x32}, {none}},
    {"rl", {0x23}, {a}},
    {"rlc", {0x33}, {a}},
    {"rr", {0x03}, {a}},
    {"rrc", {0x13}, {a}},
    {"setb", {0xD3, 0xD2}, {c, bit}},
    {"sjmp", {0x80}, {rel}},
    {"subb", {0x98, 0x95, 0x96, 0x94}, {a_rn, a_direct, a_at_ri, a_data}},
    {"swap", {0xC4}, {a}},
    {"xch", {0xC8, 0xC5, 0xC6}, {a_rn, a_direct, a_at_ri}},
    {"xchd", {0xD6}, {a_at_ri}},
    {"xrl",
     {0x68, 0x65, 0x66, 0x64, 0x62, 0x63},
     {a_rn, a_direct, a_at_ri, a_data, direct_a, direct_data}},
};

// The forms of each instruction length: the opcode, one byte for each direct address, #data,
// bit, rel and 11-bit address, two for #data16 and a 16-bit address.
const std::vector<OperandForm> forms_of_length[] = {
    {},
    {none, a, ab, c, dptr, rn, at_ri, at_a_dptr, a_rn, a_at_ri, a_at_a_dptr, a_at_a_pc, a_at_dptr,
     at_ri_a, at_dptr_a, rn_a},
    {direct, bit, rel, addr11, a_direct, a_data, direct_a, c_bit, c_not_bit, bit_c, rn_direct,
     rn_data, direct_rn, direct_at_ri, at_ri_direct, at_ri_data, rn_rel},
    {addr16, direct_data, direct_direct, dptr_data16, bit_rel, direct_rel, a_direct_rel, a_data_rel,
     rn_data_rel, at_ri_data_rel},
};

// A mnemonic missing from the keyword table yields TK_IDENT instead of a null dereference. The
// comparisons then fail, as the set of tokens would hold a value outside the mnemonic range.
int token_of(std::string_view mnemonic) {
  const KeywordEntry* entry = find_keyword(mnemonic);
  return entry != nullptr ? entry->token : TK_IDENT;
}

// Order counts here: the rows of one mnemonic must follow each other as in the reference, though
// other mnemonics' rows may stand between them.
TEST(InstructionForms, GiveEachMnemonicItsReferenceOpcodeList) {
  for (const Reference& reference : references) {
    SCOPED_TRACE(std::string(reference.mnemonic));
    const int mnemonic = token_of(reference.mnemonic);
    std::vector<std::uint8_t> opcodes;
    std::vector<OperandForm> forms;
    for (const InstructionForm& row : instruction_forms) {
      if (row.mnemonic != mnemonic) continue;
      forms.push_back(row.form);
      opcodes.push_back(row.opcode);
      // The table has one MOVX row for both pointers, while the reference lists them separately. A
      // field of 0x01 means that bit 0 selects R0 or R1, so row 0xE2 also contributes 0xE3.
      if (mnemonic == TK_MOVX && opcode_field(row.form) == 0x01) {
        opcodes.push_back(static_cast<std::uint8_t>(row.opcode | 1));
      }
    }
    EXPECT_EQ(opcodes, reference.opcodes);
    EXPECT_EQ(forms, reference.forms);
  }
}

// Comparing the row total with the reference catches rows whose token belongs to no listed
// mnemonic; the test of the opcode lists skips such rows.
TEST(InstructionForms, HoldTheFormsOfEveryMnemonicAndNoOthers) {
  std::set<int> mnemonics;
  std::size_t form_count = 0;
  for (const Reference& reference : references) {
    mnemonics.insert(token_of(reference.mnemonic));
    form_count += reference.forms.size();
  }
  std::set<int> every_mnemonic;
  // This walk relies on the mnemonic tokens being consecutive from TK_ACALL to TK_XRL. Another
  // token placed between them would fail the set comparison.
  for (int token = TK_ACALL; token <= TK_XRL; ++token) every_mnemonic.insert(token);
  EXPECT_EQ(mnemonics, every_mnemonic);
  EXPECT_EQ(instruction_forms.size(), form_count);
}

TEST(InstructionForms, AreAsLongAsTheirForms) {
  // Zero marks a form that has no length yet, which works because no instruction is zero bytes
  // long.
  std::vector<int> length_of(operand_form_count, 0);
  for (int length = 1; length <= 3; ++length) {
    for (const OperandForm form : forms_of_length[length]) {
      // A second listing is caught before the assignment below overwrites the first length.
      EXPECT_EQ(length_of[static_cast<std::size_t>(form)], 0) << "form listed twice";
      length_of[static_cast<std::size_t>(form)] = length;
    }
  }
  EXPECT_EQ(std::count(length_of.begin(), length_of.end(), 0), 0) << "form without a length";
  for (const InstructionForm& row : instruction_forms) {
    SCOPED_TRACE(static_cast<int>(row.opcode));
    EXPECT_EQ(row.length, length_of[static_cast<std::size_t>(row.form)]);
  }
}

// Tries every mnemonic with every form, so a lookup that returns a row for an unlisted pair fails
// as surely as one that misses a listed pair.
TEST(InstructionForms, AreFoundByMnemonicAndFormAlone) {
  for (const Reference& reference : references) {
    const int mnemonic = token_of(reference.mnemonic);
    for (std::size_t k = 0; k < operand_form_count; ++k) {
      const auto form = static_cast<OperandForm>(k);
      SCOPED_TRACE(std::string(reference.mnemonic) + " form " + std::to_string(k));
      const bool listed =
          std::find(reference.forms.begin(), reference.forms.end(), form) != reference.forms.end();
      const InstructionForm* row = find_instruction_form(mnemonic, form);
      // A mismatch ends the whole test here. When both sides agree on no row, the next line skips
      // the field checks, which would dereference null.
      ASSERT_EQ(row != nullptr, listed);
      if (row == nullptr) continue;
      EXPECT_EQ(row->mnemonic, mnemonic);
      EXPECT_EQ(row->form, form);
    }
  }
  // Tokens that are no mnemonic have no forms, whatever the form.
  for (const int token : {int{TK_A}, int{TK_ORG}, int{TK_IDENT}, TK_ACALL - 1, TK_XRL + 1}) {
    SCOPED_TRACE(token);
    // The tokens just outside the mnemonic range are among those tried, to catch a lookup that is
    // off by one at either end.
    EXPECT_EQ(find_instruction_form(token, none), nullptr);
    EXPECT_EQ(find_instruction_form(token, a_rn), nullptr);
  }
}

TEST(InstructionForms, ProduceEveryOpcodeButA5ExactlyOnce) {
  // A row stands for one opcode per value of its opcode field: eight registers Rn, two
  // pointers @Ri or eight pages of an 11-bit address.
  std::vector<int> uses(256, 0);
  for (const InstructionForm& row : instruction_forms) {
    const unsigned field = opcode_field(row.form);
    for (unsigned bits = 0; bits < 256; ++bits) {
      // Only values that lie wholly inside the field count. For ACALL, opcode 0x11 with field 0xE0
      // admits 0x00, 0x20 up to 0xE0, giving 0x11, 0x31 up to 0xF1. A form with field 0 admits
      // just bits 0, hence one opcode. A base opcode with a field bit already set would hit some
      // values twice and miss others.
      if ((bits & ~field) == 0) ++uses[row.opcode | bits];
    }
  }
  // Gathers all deviations so that one failure shows the full picture; an opcode 0xA5 produced
  // once would appear as " A5:1".
  std::string wrong;
  for (unsigned opcode = 0; opcode < 256; ++opcode) {
    // 0xA5 is the one value the 8051 leaves unassigned, so its expected count is 0.
    if (uses[opcode] == (opcode == 0xA5 ? 0 : 1)) continue;
    char entry[16];
    std::snprintf(entry, sizeof entry, " %02X:%d", opcode, uses[opcode]);
    wrong += entry;
  }
  EXPECT_EQ(wrong, "") << "opcodes produced other than once (opcode:times)";
}

}  // namespace
}  // namespace tarvik
