// The disassembler read back by the assembler: every opcode, with operand bytes that reach
// each field, disassembles to a line that assembles to the same bytes at the same address.

#include "simulate/disassembler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/in_memory.h"
#include "simulate/program_files.h"

namespace {

using namespace tarvik;

TEST(DisassemblerTest, EveryOpcodeAssemblesBackToItsBytes) {
  // Far from both ends of the 64K space, so no relative branch wraps: offsets reach at most 128
  // bytes back or 127 ahead.
  const std::uint16_t origin = 0x1234;
  // As the last byte of a three-byte branch, 0x7F and 0x80 are the longest jumps ahead and back,
  // and 0xFE lands inside the instruction itself (0x1237 - 2 = 0x1235). The first bytes fall on
  // both sides of 0x80, where direct and bit addresses pass from RAM to the special function
  // registers.
  const std::uint8_t operand_sets[][2] = {{0x00, 0x7F}, {0x85, 0x80}, {0xE0, 0xD7}, {0x2F, 0xFE}};
  for (unsigned opcode = 0; opcode < 256; ++opcode) {
    for (const auto& operands : operand_sets) {
      std::vector<std::uint8_t> code(0x10000, 0xFF);
      code[origin] = static_cast<std::uint8_t>(opcode);
      code[origin + 1] = operands[0];
      code[origin + 2] = operands[1];
      const Disassembly line = disassemble(code.data(), origin);
      SCOPED_TRACE(line.text);
      // The same origin matters because SJMP and AJMP encode their targets relative to where they
      // stand.
      const AssembleResult result =
          assemble_in_memory("        .org 0x1234\n        " + line.text + "\n", AssembleOptions{});
      ASSERT_EQ(result.exit_status, 0) << result.diagnostics;
      std::vector<std::uint8_t> again(0x10000, 0xFF);
      ASSERT_EQ(load_intel_hex(result.object, again.data()), "");
      // Only the instruction's own bytes are compared; operand bytes it does not use remain in
      // code but never reach the object.
      for (unsigned i = 0; i < line.length; ++i) {
        EXPECT_EQ(again[origin + i], code[origin + i]) << "byte " << i;
      }
      EXPECT_EQ(again[origin + line.length], 0xFF) << "no more bytes than the length";
    }
  }
}

TEST(DisassemblerTest, OperandsReadAsTheSourceWritesThem) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* text;
  };
  // SJMP: 0x0100 + 2 - 2 = 0x0100. AJMP: the top three bits of 0xC1 are 6, giving 0x0600 + 0x23.
  // Bit 0x0B is bit 3 of byte 0x20 + 1; from 0x80 up the byte address is the bit address with its
  // low three bits cleared.
  const Case cases[] = {
      {{0x85, 0x30, 0x40}, "MOV 0x40,0x30"},  // the source byte comes first
      {{0x80, 0xFE}, "SJMP 0x0100"},
      {{0xC1, 0x23}, "AJMP 0x0623"},
      {{0xB2, 0x0B}, "CPL 0x21.3"},
      {{0xA0, 0x97}, "ORL C,/0x90.7"},
      {{0xA5}, ".db 0xA5"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> code(0x10000, 0);
    for (std::size_t i = 0; i < c.bytes.size(); ++i) code[0x100 + i] = c.bytes[i];
    const Disassembly line = disassemble(code.data(), 0x100);
    EXPECT_EQ(line.text, c.text);
    EXPECT_EQ(line.length, c.bytes.size());
  }
}

TEST(ProgramFilesTest, SymbolFileAndListingGiveNamesAndSourceLines) {
  AssembleOptions options;
  options.with_symbols = true;
  const AssembleResult result = assemble_in_memory(
      "        .org 0x40\nstart:  mov A, #1   ; one\n        .equ ten, 10\nloop:   sjmp loop\n",
      options);
  ASSERT_EQ(result.exit_status, 0) << result.diagnostics;
  const std::vector<ProgramSymbol> symbols = read_symbol_file(result.symbols);
  ASSERT_EQ(symbols.size(), 3u) << result.symbols;
  // Symbols are expected in name order, not source order, where loop comes last.
  EXPECT_EQ(symbols[0].name, "loop");
  EXPECT_EQ(symbols[0].value, 0x42u);
  EXPECT_EQ(symbols[1].name, "start");
  EXPECT_EQ(symbols[1].kind, "label");
  EXPECT_EQ(symbols[2].kind, "equ");
  EXPECT_EQ(symbols[2].value, 10u);
  // Indexed by address: the two-byte MOV fills 0x40 and 0x41, and its text stands only at the
  // first.
  const std::vector<std::string> lines = read_listing_lines(result.listing);
  EXPECT_EQ(lines[0x40], "mov A, #1");
  EXPECT_EQ(lines[0x42], "sjmp loop");
  EXPECT_EQ(lines[0x41], "");
}

TEST(ProgramFilesTest, IntelHexFaultsAreNamedWithTheirLine) {
  std::vector<std::uint8_t> code(0x10000, 0xFF);
  struct Case {
    const char* text;
    const char* error;
  };
  // Checksum case: 02 + 74 + 01 = 77h, and 100h - 77h = 89h.
  const Case cases[] = {
      {":01000000", "line 1: the record is cut short"},
      {":0100000074", "line 1: the byte count does not fit the record"},
      {"\n0100000074FF\n", "line 2: a record starts with ':'"},
      {":02000000740187\n", "line 1: checksum is 87h, should be 89h"},
      {":0100000G74FF\n", "line 1: a record holds hexadecimal digits only"},
      {":0300000074FF\n", "line 1: the byte count does not fit the record"},
      {":010000067485\n", "line 1: unknown record type 06h"},
      {":02001000740Z79\n", "line 1: a record holds hexadecimal digits only"},
  };
  for (const Case& c : cases) EXPECT_EQ(load_intel_hex(c.text, code.data()), c.error) << c.text;
  // The last record's checksum is wrong as well (8B would fit), so an empty result shows that
  // reading stops at the end record.
  EXPECT_EQ(load_intel_hex(":02001000740179\n:00000001FF\n:0100000074FF\n", code.data()), "");
  EXPECT_EQ(code[0x10], 0x74);
  EXPECT_EQ(code[0x11], 0x01);
  // The buffer is shared with the cases above, so this also fails if a refused record had stored
  // its 74h at address 0.
  EXPECT_EQ(code[0x00], 0xFF) << "nothing after the end record";
}

}  // namespace
