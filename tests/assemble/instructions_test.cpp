// Instruction encoding and operand checks, through the whole assembler: each source is
// assembled in memory to the byte format, and the bytes and the diagnostics are compared with
// the 8051 instruction set.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "driver/in_memory.h"

namespace tarvik {
namespace {

struct Outcome {
  std::string bytes;  ///< Upper-case hexadecimal pairs separated by blanks.
  std::string diagnostics;
  bool completed = false;
};

// Reads the byte format's "aaaa: bb" lines back into a row of hexadecimal pairs.
Outcome assemble(std::string_view source) {
  const AssembleResult result = assemble_in_memory(source, std::string("byte"));
  Outcome outcome;
  outcome.diagnostics = result.diagnostics;
  outcome.completed = result.completed;
  std::size_t start = 0;
  while (start < result.object.size()) {
    std::size_t end = result.object.find('\n', start);
    if (end == std::string::npos) end = result.object.size();
    const std::string line = result.object.substr(start, end - start);
    unsigned address = 0;
    unsigned value = 0;
    if (std::sscanf(line.c_str(), "%x: %x", &address, &value) != 2) {
      ADD_FAILURE() << "unexpected object line: " << line;
    }
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02X", value & 0xFFu);
    if (!outcome.bytes.empty()) outcome.bytes += ' ';
    outcome.bytes += pair;
    start = end + 1;
  }
  return outcome;
}

struct EncodingRow {
  const char* source;
  const char* bytes;
};

// Every form of every mnemonic, each to be assembled alone at the default origin 2000h. The
// bytes are those of the 8051 instruction set; relative offsets count from the next
// instruction.
constexpr EncodingRow encoding_rows[] = {
    // Fixed operands.
    {"nop", "00"},
    {"ret", "22"},
    {"reti", "32"},
    {"rr a", "03"},
    {"rrc a", "13"},
    {"rl a", "23"},
    {"rlc a", "33"},
    {"swap a", "C4"},
    {"da a", "D4"},
    {"mul ab", "A4"},
    {"div ab", "84"},
    {"inc dptr", "A3"},
    {"jmp @a+dptr", "73"},
    {"jmp @dptr+a", "73"},
    {"movc a,@a+dptr", "93"},
    {"movc a,@dptr+a", "93"},
    {"movc a,@a+pc", "83"},
    {"movc a,@pc+a", "83"},
    {"movx a,@r0", "E2"},
    {"movx a,@r1", "E3"},
    {"movx a,@dptr", "E0"},
    {"movx @r0,a", "F2"},
    {"movx @r1,a", "F3"},
    {"movx @dptr,a", "F0"},
    // Accumulator and a source.
    {"add a,r0", "28"},
    {"add a,r1", "29"},
    {"add a,r2", "2A"},
    {"add a,r3", "2B"},
    {"add a,r4", "2C"},
    {"add a,r5", "2D"},
    {"add a,r6", "2E"},
    {"add a,r7", "2F"},
    {"add a,30h", "25 30"},
    {"add a,@r0", "26"},
    {"add a,@r1", "27"},
    {"add a,#12h", "24 12"},
    {"addc a,r0", "38"},
    {"addc a,r1", "39"},
    {"addc a,r2", "3A"},
    {"addc a,r3", "3B"},
    {"addc a,r4", "3C"},
    {"addc a,r5", "3D"},
    {"addc a,r6", "3E"},
    {"addc a,r7", "3F"},
    {"addc a,30h", "35 30"},
    {"addc a,@r0", "36"},
    {"addc a,@r1", "37"},
    {"addc a,#12h", "34 12"},
    {"subb a,r0", "98"},
    {"subb a,r1", "99"},
    {"subb a,r2", "9A"},
    {"subb a,r3", "9B"},
    {"subb a,r4", "9C"},
    {"subb a,r5", "9D"},
    {"subb a,r6", "9E"},
    {"subb a,r7", "9F"},
    {"subb a,30h", "95 30"},
    {"subb a,@r0", "96"},
    {"subb a,@r1", "97"},
    {"subb a,#12h", "94 12"},
    {"anl a,r0", "58"},
    {"anl a,r1", "59"},
    {"anl a,r2", "5A"},
    {"anl a,r3", "5B"},
    {"anl a,r4", "5C"},
    {"anl a,r5", "5D"},
    {"anl a,r6", "5E"},
    {"anl a,r7", "5F"},
    {"anl a,30h", "55 30"},
    {"anl a,@r0", "56"},
    {"anl a,@r1", "57"},
    {"anl a,#12h", "54 12"},
    {"orl a,r0", "48"},
    {"orl a,r1", "49"},
    {"orl a,r2", "4A"},
    {"orl a,r3", "4B"},
    {"orl a,r4", "4C"},
    {"orl a,r5", "4D"},
    {"orl a,r6", "4E"},
    {"orl a,r7", "4F"},
    {"orl a,30h", "45 30"},
    {"orl a,@r0", "46"},
    {"orl a,@r1", "47"},
    {"orl a,#12h", "44 12"},
    {"xrl a,r0", "68"},
    {"xrl a,r1", "69"},
    {"xrl a,r2", "6A"},
    {"xrl a,r3", "6B"},
    {"xrl a,r4", "6C"},
    {"xrl a,r5", "6D"},
    {"xrl a,r6", "6E"},
    {"xrl a,r7", "6F"},
    {"xrl a,30h", "65 30"},
    {"xrl a,@r0", "66"},
    {"xrl a,@r1", "67"},
    {"xrl a,#12h", "64 12"},
    {"mov a,r0", "E8"},
    {"mov a,r1", "E9"},
    {"mov a,r2", "EA"},
    {"mov a,r3", "EB"},
    {"mov a,r4", "EC"},
    {"mov a,r5", "ED"},
    {"mov a,r6", "EE"},
    {"mov a,r7", "EF"},
    {"mov a,30h", "E5 30"},
    {"mov a,@r0", "E6"},
    {"mov a,@r1", "E7"},
    {"mov a,#12h", "74 12"},
    {"xch a,r0", "C8"},
    {"xch a,r1", "C9"},
    {"xch a,r2", "CA"},
    {"xch a,r3", "CB"},
    {"xch a,r4", "CC"},
    {"xch a,r5", "CD"},
    {"xch a,r6", "CE"},
    {"xch a,r7", "CF"},
    {"xch a,30h", "C5 30"},
    {"xch a,@r0", "C6"},
    {"xch a,@r1", "C7"},
    {"xchd a,@r0", "D6"},
    {"xchd a,@r1", "D7"},
    // A direct address as destination.
    {"anl 30h,a", "52 30"},
    {"anl 30h,#12h", "53 30 12"},
    {"orl 30h,a", "42 30"},
    {"orl 30h,#12h", "43 30 12"},
    {"xrl 30h,a", "62 30"},
    {"xrl 30h,#12h", "63 30 12"},
    {"mov 30h,a", "F5 30"},
    {"mov 30h,#12h", "75 30 12"},
    // The carry flag and a bit; ACC.7 is bit E7h.
    {"anl c,acc.7", "82 E7"},
    {"anl c,/acc.7", "B0 E7"},
    {"anl c,!acc.7", "B0 E7"},
    {"orl c,acc.7", "72 E7"},
    {"orl c,/acc.7", "A0 E7"},
    {"orl c,!acc.7", "A0 E7"},
    // The other MOV forms.
    {"mov r0,a", "F8"},
    {"mov r1,a", "F9"},
    {"mov r2,a", "FA"},
    {"mov r3,a", "FB"},
    {"mov r4,a", "FC"},
    {"mov r5,a", "FD"},
    {"mov r6,a", "FE"},
    {"mov r7,a", "FF"},
    {"mov r0,30h", "A8 30"},
    {"mov r1,30h", "A9 30"},
    {"mov r2,30h", "AA 30"},
    {"mov r3,30h", "AB 30"},
    {"mov r4,30h", "AC 30"},
    {"mov r5,30h", "AD 30"},
    {"mov r6,30h", "AE 30"},
    {"mov r7,30h", "AF 30"},
    {"mov r0,#12h", "78 12"},
    {"mov r1,#12h", "79 12"},
    {"mov r2,#12h", "7A 12"},
    {"mov r3,#12h", "7B 12"},
    {"mov r4,#12h", "7C 12"},
    {"mov r5,#12h", "7D 12"},
    {"mov r6,#12h", "7E 12"},
    {"mov r7,#12h", "7F 12"},
    {"mov 30h,r0", "88 30"},
    {"mov 30h,r1", "89 30"},
    {"mov 30h,r2", "8A 30"},
    {"mov 30h,r3", "8B 30"},
    {"mov 30h,r4", "8C 30"},
    {"mov 30h,r5", "8D 30"},
    {"mov 30h,r6", "8E 30"},
    {"mov 30h,r7", "8F 30"},
    {"mov 30h,40h", "85 40 30"},
    {"mov 30h,@r0", "86 30"},
    {"mov 30h,@r1", "87 30"},
    {"mov @r0,a", "F6"},
    {"mov @r1,a", "F7"},
    {"mov @r0,30h", "A6 30"},
    {"mov @r1,30h", "A7 30"},
    {"mov @r0,#12h", "76 12"},
    {"mov @r1,#12h", "77 12"},
    {"mov dptr,#1234h", "90 12 34"},
    {"mov c,p1.3", "A2 93"},
    {"mov 21h.2,c", "92 0A"},
    {"mov 0Ah,c", "92 0A"},
    {"mov 20h+1.2,c", "92 0A"},
    // Increment and decrement.
    {"inc a", "04"},
    {"inc r0", "08"},
    {"inc r1", "09"},
    {"inc r2", "0A"},
    {"inc r3", "0B"},
    {"inc r4", "0C"},
    {"inc r5", "0D"},
    {"inc r6", "0E"},
    {"inc r7", "0F"},
    {"inc 30h", "05 30"},
    {"inc @r0", "06"},
    {"inc @r1", "07"},
    {"dec a", "14"},
    {"dec r0", "18"},
    {"dec r1", "19"},
    {"dec r2", "1A"},
    {"dec r3", "1B"},
    {"dec r4", "1C"},
    {"dec r5", "1D"},
    {"dec r6", "1E"},
    {"dec r7", "1F"},
    {"dec 30h", "15 30"},
    {"dec @r0", "16"},
    {"dec @r1", "17"},
    // Bit and accumulator operations.
    {"clr a", "E4"},
    {"clr c", "C3"},
    {"clr 20h.5", "C2 05"},
    {"cpl a", "F4"},
    {"cpl c", "B3"},
    {"cpl 20h.5", "B2 05"},
    {"setb c", "D3"},
    {"setb 20h.5", "D2 05"},
    // Stack.
    {"push 30h", "C0 30"},
    {"pop 30h", "D0 30"},
    // Absolute jumps and calls: at 2000h the next address is in the 2K page 2000h-27FFh,
    // and bits 10-8 of the target go to bits 7-5 of the opcode.
    {"ajmp 2034h", "01 34"},
    {"ajmp 2134h", "21 34"},
    {"ajmp 2234h", "41 34"},
    {"ajmp 2334h", "61 34"},
    {"ajmp 2434h", "81 34"},
    {"ajmp 2534h", "A1 34"},
    {"ajmp 2634h", "C1 34"},
    {"ajmp 2734h", "E1 34"},
    {"acall 2034h", "11 34"},
    {"acall 2134h", "31 34"},
    {"acall 2234h", "51 34"},
    {"acall 2334h", "71 34"},
    {"acall 2434h", "91 34"},
    {"acall 2534h", "B1 34"},
    {"acall 2634h", "D1 34"},
    {"acall 2734h", "F1 34"},
    {"ljmp 1234h", "02 12 34"},
    {"lcall 5678h", "12 56 78"},
    // Relative branches to 2010h: 2-byte forms count from 2002h, 3-byte forms from 2003h.
    {"jc 2010h", "40 0E"},
    {"jnc 2010h", "50 0E"},
    {"jz 2010h", "60 0E"},
    {"jnz 2010h", "70 0E"},
    {"sjmp 2010h", "80 0E"},
    {"jb 21h.2,2010h", "20 0A 0D"},
    {"jnb p1.3,2010h", "30 93 0D"},
    {"jbc 20h.1,2010h", "10 01 0D"},
    {"cjne a,30h,2010h", "B5 30 0D"},
    {"cjne a,#12h,2010h", "B4 12 0D"},
    {"cjne @r0,#12h,2010h", "B6 12 0D"},
    {"cjne @r1,#12h,2010h", "B7 12 0D"},
    {"cjne r0,#12h,2010h", "B8 12 0D"},
    {"cjne r1,#12h,2010h", "B9 12 0D"},
    {"cjne r2,#12h,2010h", "BA 12 0D"},
    {"cjne r3,#12h,2010h", "BB 12 0D"},
    {"cjne r4,#12h,2010h", "BC 12 0D"},
    {"cjne r5,#12h,2010h", "BD 12 0D"},
    {"cjne r6,#12h,2010h", "BE 12 0D"},
    {"cjne r7,#12h,2010h", "BF 12 0D"},
    {"djnz r0,2010h", "D8 0E"},
    {"djnz r1,2010h", "D9 0E"},
    {"djnz r2,2010h", "DA 0E"},
    {"djnz r3,2010h", "DB 0E"},
    {"djnz r4,2010h", "DC 0E"},
    {"djnz r5,2010h", "DD 0E"},
    {"djnz r6,2010h", "DE 0E"},
    {"djnz r7,2010h", "DF 0E"},
    {"djnz 30h,2010h", "D5 30 0D"},
    // Letter case does not matter for mnemonics and register names.
    {"MOV A,R7", "EF"},
    {"Mov r7,A", "FF"},
    {"MOV @R1,#5", "77 05"},
    {"MovX A,@R1", "E3"},
};

TEST(InstructionEncoding, EveryFormOfEveryMnemonic) {
  for (const EncodingRow& row : encoding_rows) {
    const Outcome outcome = assemble(std::string(row.source) + "\n");
    EXPECT_EQ(outcome.bytes, row.bytes) << row.source;
    EXPECT_EQ(outcome.diagnostics, "") << row.source;
    EXPECT_TRUE(outcome.completed) << row.source;
  }
}

// Each instruction line leaves the parser's stack as it found it, so a program far longer
// than the 500-entry stack never overflows it. (Repeated, some branches go out of reach;
// those counted errors of the second pass do not matter here.)
TEST(InstructionEncoding, LongProgramsOfEveryFormKeepTheStackFlat) {
  for (const EncodingRow& row : encoding_rows) {
    std::string source;
    for (int k = 0; k < 600; ++k) source += std::string(row.source) + "\n";
    const Outcome outcome = assemble(source);
    EXPECT_TRUE(outcome.completed) << row.source << "\n" << outcome.diagnostics.substr(0, 200);
    EXPECT_EQ(outcome.diagnostics.find("yacc stack overflow"), std::string::npos) << row.source;
  }
}

// No instruction's length may depend on an operand value, or labels defined in the first
// pass would not match the addresses of the second. Every operand here refers forward, so
// the first pass sees none of their values.
TEST(InstructionEncoding, LengthsDependOnlyOnTheForm) {
  const Outcome outcome = assemble(
      "        ljmp done\n"               // 2000h, 3 bytes
      "        mov a,#done & 0FFh\n"      // 2003h, 2
      "        mov dptr,#done\n"          // 2005h, 3
      "        sjmp done\n"               // 2008h, 2
      "        cjne a,#done >> 8,done\n"  // 200Ah, 3
      "        jb fb,done\n"              // 200Dh, 3
      "        djnz r3,done\n"            // 2010h, 2
      "        acall done\n"              // 2012h, 2
      "        .flag fb, 20h.3\n"
      "done:   nop\n");  // 2014h
  EXPECT_EQ(outcome.diagnostics, "");
  EXPECT_EQ(outcome.bytes, "02 20 14 74 14 90 20 14 80 0A B4 20 07 20 03 04 DB 02 11 14 00");
}

struct CheckedRow {
  const char* source;
  const char* bytes;        ///< ".." stands for a byte whose value is left open.
  const char* diagnostics;  ///< The whole error stream.
};

bool bytes_match(const std::string& actual, std::string_view expected) {
  if (actual.size() != expected.size()) return false;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (expected[i] != '.' && expected[i] != actual[i]) return false;
  }
  return true;
}

// Rows whose run completes: the checks of the second pass are counted and the instruction is
// still emitted in full.
void expect_completed_rows(const std::vector<CheckedRow>& rows) {
  for (const CheckedRow& row : rows) {
    const Outcome outcome = assemble(row.source);
    EXPECT_TRUE(bytes_match(outcome.bytes, row.bytes))
        << row.source << "\n  bytes: " << outcome.bytes << "\n  expected: " << row.bytes;
    EXPECT_EQ(outcome.diagnostics, row.diagnostics) << row.source;
    EXPECT_TRUE(outcome.completed) << row.source;
  }
}

TEST(OperandChecks, ValueRangesAtTheirEdges) {
  expect_completed_rows({
      {"mov a,#255\n", "74 FF", ""},
      {"mov a,#256\n", "74 00", "line: 1, Expression greater than 8-bits.\n"},
      {"mov a,#-1\n", "74 FF", ""},
      {"mov a,#-127\n", "74 81", ""},
      {"mov a,#-128\n", "74 80", "line: 1, Expression greater than 8-bits.\n"},
      {"mov 100h,a\n", "F5 00", "line: 1, Expression greater than 8-bits.\n"},
      {"push 256\n", "C0 00", "line: 1, Expression greater than 8-bits.\n"},
      {"mov dptr,#-1\n", "90 FF FF", ""},
      {"mov dptr,#65535\n", "90 FF FF", ""},
      {"mov dptr,#-32767\n", "90 80 01", ""},
      {"mov dptr,#65536\n", "90 00 00", "line: 1, Expression greater than 16-bits.\n"},
      {"mov dptr,#-32768\n", "90 80 00", "line: 1, Expression greater than 16-bits.\n"},
      {"ljmp 0FFFFh\n", "02 FF FF", ""},
      {"ljmp 10000h\n", "02 00 00", "line: 1, Address greater than 16-bits.\n"},
      {"lcall -32768\n", "12 80 00", "line: 1, Address greater than 16-bits.\n"},
  });
}

TEST(OperandChecks, BitAddresses) {
  expect_completed_rows({
      // With a selector: RAM bytes 20h-2Fh and the registers at multiples of 8 from 80h.
      {"setb 20h.0\n", "D2 00", ""},
      {"setb 2Fh.7\n", "D2 7F", ""},
      {"setb 80h.1\n", "D2 81", ""},
      {"setb 0F8h.7\n", "D2 FF", ""},
      {"setb P1.3\n", "D2 93", ""},
      {"setb 30h.0\n", "D2 30", "line: 1, Invalid bit addressable RAM location.\n"},
      {"setb 1Fh.0\n", "D2 1F", "line: 1, Invalid bit addressable RAM location.\n"},
      {"setb 81h.0\n", "D2 81", "line: 1, Invalid bit addressable RAM location.\n"},
      {"setb 100h.1\n", "D2 00",
       "line: 1, Bit address exceeds 8-bits.\n"
       "line: 1, Invalid bit addressable RAM location.\n"},
      // Without a selector the operand is the bit address itself.
      {"setb 0D7h\n", "D2 D7", ""},
      {"setb CY\n", "D2 D7", ""},
      {"setb 0FFh\n", "D2 FF", ""},
      {"setb 100h\n", "D2 00", "line: 1, Bit address exceeds 8-bits.\n"},
      // MOV bit,C: a plain expression is checked as a byte; a selector composes the address.
      {"mov 21h.2,c\n", "92 0A", ""},
      {"mov 0Ah,c\n", "92 0A", ""},
      {"mov 100h,c\n", "92 00", "line: 1, Expression greater than 8-bits.\n"},
      {"mov 30h.1,c\n", "92 ..", "line: 1, Invalid bit addressable RAM location.\n"},
      {".flag led, P1.3\nsetb led\n", "D2 93", ""},
  });
}

TEST(OperandChecks, RelativeOffsetsAndPages) {
  expect_completed_rows({
      // 2-byte branches at 2000h count from 2002h: -128 and +127 are the limits.
      {"sjmp 2081h\n", "80 7F", ""},
      {"sjmp 2082h\n", "80 80", "line: 1, Relative offset exceeds -128 / +127.\n"},
      {"sjmp 1F82h\n", "80 80", ""},
      {"sjmp 1F81h\n", "80 7F", "line: 1, Relative offset exceeds -128 / +127.\n"},
      {"djnz r0,2082h\n", "D8 80", "line: 1, Relative offset exceeds -128 / +127.\n"},
      // 3-byte branches count from 2003h.
      {"jb 20h.0,2082h\n", "20 00 7F", ""},
      {"jb 20h.0,2083h\n", "20 00 80", "line: 1, Relative offset exceeds -128 / +127.\n"},
      {"jnb 20h.0,1F83h\n", "30 00 80", ""},
      {"djnz 30h,1F82h\n", "D5 30 7F", "line: 1, Relative offset exceeds -128 / +127.\n"},
      {"cjne r7,#0,2083h\n", "BF 00 80", "line: 1, Relative offset exceeds -128 / +127.\n"},
      // The location counter as target: the offset is minus the instruction's length.
      {"sjmp *\n", "80 FE", ""},
      {"jb 20h.0,*\n", "20 00 FD", ""},
      {"djnz r0,*\n", "D8 FE", ""},
      {"djnz 30h,*\n", "D5 30 FD", ""},
      {"cjne a,#1,*\n", "B4 01 FD", ""},
      // A label further down: accepted in the first pass, measured in the second.
      {"jz next\nnop\nnext: nop\n", "60 01 00 00", ""},
      // The page is that of the address after the instruction.
      {".org 27FEh\nacall 2800h\n", "11 00", ""},
      {".org 27FCh\nacall 2800h\n", "11 00", "line: 2, Address outside current 2K page.\n"},
      {".org 27FDh\najmp 27FFh\n", "E1 FF", ""},
      {".org 27FEh\najmp 27FFh\n", "E1 FF", "line: 2, Address outside current 2K page.\n"},
      {"ajmp 2345h\n", "61 45", ""},
      {"acall -1\n", "F1 FF", "line: 1, Address outside current 2K page.\n"},
  });
}

TEST(OperandChecks, MessagesInTheOrderTheOperandsAreReduced) {
  expect_completed_rows({
      {"cjne a,#300,2100h\n", "B4 2C FD",
       "line: 1, Expression greater than 8-bits.\n"
       "line: 1, Relative offset exceeds -128 / +127.\n"},
      {"djnz 300h,2100h\n", "D5 00 FD",
       "line: 1, Expression greater than 8-bits.\n"
       "line: 1, Relative offset exceeds -128 / +127.\n"},
      {"jbc 100h,2100h\n", "10 00 FD",
       "line: 1, Bit address exceeds 8-bits.\n"
       "line: 1, Relative offset exceeds -128 / +127.\n"},
      {"mov 300h,#400h\n", "75 00 00",
       "line: 1, Expression greater than 8-bits.\n"
       "line: 1, Expression greater than 8-bits.\n"},
      {"mov 100h.1,c\n", "92 ..",
       "line: 1, Expression greater than 8-bits.\n"
       "line: 1, Bit address exceeds 8-bits.\n"
       "line: 1, Invalid bit addressable RAM location.\n"},
      {"acall 10000h\n", "11 00",
       "line: 1, Address greater than 16-bits.\n"
       "line: 1, Address outside current 2K page.\n"},
      {"nop\nmov a,#256\nsetb 30h.0\n", "00 74 00 D2 30",
       "line: 2, Expression greater than 8-bits.\n"
       "line: 3, Invalid bit addressable RAM location.\n"},
  });
}

// Errors found in the first pass: the form checks are fatal at once, the illegal indirect
// registers are counted and stop the run after that pass. Nothing is emitted.
TEST(OperandChecks, FirstPassErrorsEndTheRun) {
  struct Row {
    const char* source;
    const char* diagnostics;
  };
  const Row rows[] = {
      {"xch a,#5\n", "line: 1, Immediate mode is illegal.\n"},
      {"xchd a,r1\n", "line: 1, Invalid addressing mode.\n"},
      {"xchd a,30h\n", "line: 1, Invalid addressing mode.\n"},
      {"xchd a,#5\n", "line: 1, Invalid addressing mode.\n"},
      {"setb a\n", "line: 1, Invalid addressing mode.\n"},
      {"nop\nsetb a\nnop\n", "line: 2, Invalid addressing mode.\n"},
      {"mov a,@R2\n", "line: 1, Illegal indirect register: @r2.\n"},
      {"movx a,@r7\n", "line: 1, Illegal indirect register: @r7.\n"},
      {"xchd a,@r3\n", "line: 1, Illegal indirect register: @r3.\n"},
      {"mov @R4,#1\ninc @r5\ncjne @R6,#1,*\nmovx @r7,a\n",
       "line: 1, Illegal indirect register: @r4.\n"
       "line: 2, Illegal indirect register: @r5.\n"
       "line: 3, Illegal indirect register: @r6.\n"
       "line: 4, Illegal indirect register: @r7.\n"},
      // The register message of the operand comes before the form check of the instruction.
      {"xch a,@r2\nxch a,#5\n",
       "line: 1, Illegal indirect register: @r2.\n"
       "line: 2, Immediate mode is illegal.\n"},
  };
  for (const Row& row : rows) {
    const Outcome outcome = assemble(row.source);
    EXPECT_EQ(outcome.diagnostics, row.diagnostics) << row.source;
    EXPECT_FALSE(outcome.completed) << row.source;
    EXPECT_EQ(outcome.bytes, "") << row.source;
  }
}

// A bit operand naming an undefined symbol passes the first pass and ends the second; the
// same name as a byte operand is an undefined expression instead.
TEST(OperandChecks, UndefinedBitName) {
  const Outcome bit = assemble("nop\nsetb Ghost\nnop\n");
  EXPECT_EQ(bit.diagnostics, "line: 2, Symbol Ghost undefined.\n");
  EXPECT_FALSE(bit.completed);

  const Outcome byte = assemble("nop\nmov a,Ghost\n");
  EXPECT_EQ(byte.diagnostics, "line: 2, Undefined symbol Ghost.\n");
  EXPECT_FALSE(byte.completed);
}

// Operand combinations that no production accepts.
TEST(InstructionSyntax, CombinationsWithoutAFormAreSyntaxErrors) {
  const char* const sources[] = {
      "dec dptr",      "push a",        "pop r0",         "jmp #2000h",  "jmp @a+pc",
      "movc a,@a+r0",  "movc a,@dptr",  "movx a,@a+dptr", "movx 30h,a",  "setb 20h.8",
      "setb 20h+1",    "clr (20h).1",   "jb 20h+1,*",     "xrl c,20h",   "anl r0,a",
      "orl @r0,a",     "anl 30h,r0",    "mov @r0,@r1",    "mov a,@dptr", "mov dptr,a",
      "mov dptr,#1,2", "mov 20h.1,a",   "mov c,#1",       "mov r0,r1",   "inc @dptr",
      "cjne r0,30h,*", "cjne 30h,#1,*", "cjne a,@r0,*",   "djnz a,*",    "djnz @r0,*",
      "sjmp 2000h,1",  "ajmp",          "ljmp #2000h",    "nop a",       "mul a,b",
      "rl c",          "add r0,a",      "add a,c",        "swap",        "xchd @r0,a",
      "jc c",          "cpl 20h,1",     "anl c,#1",       "orl c,/c",
  };
  for (const char* source : sources) {
    const Outcome outcome = assemble(std::string(source) + "\n");
    EXPECT_EQ(outcome.diagnostics, "line: 1, syntax error.\n") << source;
    EXPECT_FALSE(outcome.completed) << source;
  }
}

}  // namespace
}  // namespace tarvik
