// The assembler produces exactly the 8051 instruction set: assembling every form of every
// mnemonic, with every register, indirect register and 2K-page number (the only operands
// that reach the opcode byte), yields every opcode from 00 to FF except the undefined A5.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "driver/in_memory.h"

namespace tarvik {
namespace {

// One source line per form; {r} stands for R0..R7, {i} for R0 and R1, {p} for the eight
// page numbers of AJMP and ACALL, whose targets are placed in the page of the instruction.
const char* const form_templates[] = {
    "nop",
    "ret",
    "reti",
    "rr a",
    "rrc a",
    "rl a",
    "rlc a",
    "swap a",
    "da a",
    "mul ab",
    "div ab",
    "inc dptr",
    "jmp @a+dptr",
    "jmp @dptr+a",
    "movc a,@a+dptr",
    "movc a,@dptr+a",
    "movc a,@a+pc",
    "movc a,@pc+a",
    "movx a,@r{i}",
    "movx a,@dptr",
    "movx @r{i},a",
    "movx @dptr,a",
    // accumulator and a source
    "add a,r{r}",
    "add a,30h",
    "add a,@r{i}",
    "add a,#1",
    "addc a,r{r}",
    "addc a,30h",
    "addc a,@r{i}",
    "addc a,#1",
    "subb a,r{r}",
    "subb a,30h",
    "subb a,@r{i}",
    "subb a,#1",
    "anl a,r{r}",
    "anl a,30h",
    "anl a,@r{i}",
    "anl a,#1",
    "orl a,r{r}",
    "orl a,30h",
    "orl a,@r{i}",
    "orl a,#1",
    "xrl a,r{r}",
    "xrl a,30h",
    "xrl a,@r{i}",
    "xrl a,#1",
    "mov a,r{r}",
    "mov a,30h",
    "mov a,@r{i}",
    "mov a,#1",
    "xch a,r{r}",
    "xch a,30h",
    "xch a,@r{i}",
    "xchd a,@r{i}",
    // direct destination, carry source
    "anl 30h,a",
    "anl 30h,#1",
    "orl 30h,a",
    "orl 30h,#1",
    "xrl 30h,a",
    "xrl 30h,#1",
    "mov 30h,a",
    "mov 30h,#1",
    "anl c,20h.1",
    "anl c,/20h.1",
    "anl c,!20h.1",
    "orl c,20h.1",
    "orl c,/20h.1",
    "orl c,!20h.1",
    // the other MOV forms
    "mov r{r},a",
    "mov r{r},30h",
    "mov r{r},#1",
    "mov 30h,r{r}",
    "mov 30h,40h",
    "mov 30h,@r{i}",
    "mov @r{i},a",
    "mov @r{i},30h",
    "mov @r{i},#1",
    "mov dptr,#1234h",
    "mov c,20h.1",
    "mov 20h.1,c",
    "mov 8,c",
    // increment, decrement, bits, stack
    "inc a",
    "inc r{r}",
    "inc 30h",
    "inc @r{i}",
    "dec a",
    "dec r{r}",
    "dec 30h",
    "dec @r{i}",
    "clr a",
    "clr c",
    "clr 20h.1",
    "cpl a",
    "cpl c",
    "cpl 20h.1",
    "setb c",
    "setb 20h.1",
    "push 30h",
    "pop 30h",
    // jumps, calls and branches
    "ajmp 2{p}12h",
    "acall 2{p}12h",
    "ljmp 1234h",
    "lcall 1234h",
    "jc *",
    "jnc *",
    "jz *",
    "jnz *",
    "sjmp *",
    "jb 20h.1,*",
    "jnb 20h.1,*",
    "jbc 20h.1,*",
    "cjne a,30h,*",
    "cjne a,#1,*",
    "cjne r{r},#1,*",
    "cjne @r{i},#1,*",
    "djnz r{r},*",
    "djnz 30h,*",
};

// Expands each template over its placeholder.
std::vector<std::string> every_form() {
  std::vector<std::string> lines;
  for (const std::string form : form_templates) {
    const struct {
      const char* mark;
      int count;
    } placeholders[] = {{"{r}", 8}, {"{i}", 2}, {"{p}", 8}};
    bool expanded = false;
    for (const auto& placeholder : placeholders) {
      const std::size_t at = form.find(placeholder.mark);
      if (at == std::string::npos) continue;
      for (int n = 0; n < placeholder.count; ++n) {
        std::string line = form;
        line.replace(at, 3, std::to_string(n));
        lines.push_back(line);
      }
      expanded = true;
    }
    if (!expanded) lines.push_back(form);
  }
  return lines;
}

TEST(OpcodeCoverage, EveryOpcodeButA5AndNoOther) {
  // Each instruction starts at its own 4-byte slot from 2000h, so every opcode stands at an
  // address that is a multiple of 4. 2000h + 4 * count stays inside the 2K page 2000h-27FFh.
  const std::vector<std::string> lines = every_form();
  ASSERT_LT(lines.size() * 4, 0x800u);
  std::string source;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    char org[32];
    std::snprintf(org, sizeof org, ".org %zXh\n", 0x2000 + 4 * k);
    source += org;
    source += lines[k] + "\n";
  }

  const AssembleResult result = assemble_in_memory(source, std::string("byte"));
  ASSERT_TRUE(result.completed) << result.diagnostics;
  EXPECT_EQ(result.diagnostics, "");

  std::map<unsigned, unsigned> object;  // address -> byte
  std::size_t start = 0;
  while (start < result.object.size()) {
    unsigned address = 0;
    unsigned value = 0;
    ASSERT_EQ(std::sscanf(result.object.c_str() + start, "%x: %x", &address, &value), 2);
    object[address] = value;
    const std::size_t end = result.object.find('\n', start);
    start = end == std::string::npos ? result.object.size() : end + 1;
  }

  std::set<unsigned> opcodes;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const auto slot = object.find(static_cast<unsigned>(0x2000 + 4 * k));
    ASSERT_NE(slot, object.end()) << "nothing emitted for " << lines[k];
    opcodes.insert(slot->second);
  }

  std::string missing;
  for (unsigned opcode = 0; opcode < 256; ++opcode) {
    if (opcode == 0xA5 || opcodes.count(opcode) != 0) continue;
    char hex[8];
    std::snprintf(hex, sizeof hex, " %02X", opcode);
    missing += hex;
  }
  EXPECT_EQ(missing, "") << "opcodes never produced";
  EXPECT_EQ(opcodes.count(0xA5), 0u);
  EXPECT_EQ(opcodes.size(), 255u);
}

}  // namespace
}  // namespace tarvik
