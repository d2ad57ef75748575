// tarvik-run as a user runs it: programs assembled by tarvik (object, listing and symbol file
// side by side), run to each reason to stop, with the exit status that names the reason.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/process.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvik::test;

// Gives each test a fresh temporary directory. Both binaries run with it as working directory, so
// the tests name files such as prog.obj without a path.
class RunCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so it needs a writable buffer. dir_ is set only once
    // the directory exists; after a failure it stays empty and TearDown removes nothing.
    std::string pattern = (fs::temp_directory_path() / "tarvik-run-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code error;
    // The error_code overload does not throw, so a failed clean-up cannot turn a passing test into
    // a failing one.
    if (!dir_.empty()) fs::remove_all(dir_, error);
  }

  /// Assembles `source` as prog.asm with a symbol file; returns whether it assembled.
  bool assemble(const std::string& source) {
    // The added first line moves the program to address 0, which the addresses expected below rely
    // on. It also makes line n of `source` line n + 1 of prog.asm.
    write_file(dir_ / "prog.asm", "        .org 0\n" + source);
    const ProcessResult run = run_process({TARVIK_BINARY, "-s", "prog.asm"}, dir_, "");
    EXPECT_EQ(run.status, 0) << run.err;
    return run.status == 0;
  }

  // Takes `args` by value because it puts the binary's path in front of them.
  ProcessResult run(std::vector<std::string> args) {
    args.insert(args.begin(), TARVIK_RUN_BINARY);
    return run_process(args, dir_, "");
  }

  fs::path dir_;
};

// One program, the options to run it with and the outcome expected. `args` leaves out the object
// file, which the loop appends.
struct StopCase {
  const char* what;
  const char* source;
  std::vector<std::string> args;
  int status;
  const char* output;  ///< Text that the standard output contains.
};

TEST_F(RunCommandTest, ExitStatusSaysWhyTheRunStopped) {
  // Sends a, b, c and so on without end, so only the character count can stop it. The string must
  // outlive `cases`, which keeps a pointer into it.
  const std::string serial_program =
      "        mov SCON, #0x50\n        mov TMOD, #0x20\n        mov TH1, #0xFD\n"
      "        setb TR1\n        mov A, #'a'\n"
      "next:   mov SBUF, A\nwait:   jnb TI, wait\n        clr TI\n        inc A\n"
      "        sjmp next\n";
  // Expected numbers follow from instruction sizes and timing. `mov A, #5` takes two bytes, so
  // `done` is at 0002. At 12 MHz a machine cycle of 12 clocks lasts 1 us, so 10 ms is 10000
  // cycles. `inc A` and `sjmp` take 1 + 2 cycles, so the third arrival at `there` comes after 9:
  // the start at address 0 is not counted as one. With P3.2 held low, P3 reads FBh.
  const StopCase cases[] = {
      {"a jump to itself with interrupts off",
       "        mov A, #5\ndone:   sjmp done\n",
       {},
       0,
       "-- stopped: the program halted at 0002 (done)"},
      {"the cycle limit",
       "loop:   inc A\n        sjmp loop\n",
       {"--cycles", "1000"},
       2,
       "the cycle or time limit"},
      {"the time limit, 10 ms at 12 MHz",
       "loop:   inc A\n        sjmp loop\n",
       {"--time", "10ms", "--crystal", "12M"},
       2,
       "10000 machine cycles"},
      {"a breakpoint at a label",
       "        nop\n        nop\nthere:  nop\ndone:   sjmp done\n",
       {"--break", "there"},
       3,
       "breakpoint at 0002 (there)"},
      {"the third arrival at a breakpoint",
       "there:  inc A\n        sjmp there\n",
       {"--break", "there", "--hits", "3"},
       3,
       "breakpoint at 0000 (there), 9 machine cycles"},
      {"a breakpoint at an address",
       "        nop\n        nop\n        nop\ndone:   sjmp done\n",
       {"--break", "3h"},
       3,
       "breakpoint at 0003 (done)"},
      {"the serial character count", serial_program.c_str(), {"--serial-chars", "3"}, 4, "abc\n"},
      {"the undefined opcode A5",
       "        nop\n        .db 0xA5\n",
       {},
       5,
       "undefined opcode A5 at 0001"},
      {"power-down", "        orl PCON, #2\n        nop\n", {}, 6, "power-down at 0003"},
      {"a pin driven from outside",
       "        mov A, P3\ndone:   sjmp done\n",
       {"--pin", "P3.2=0"},
       0,
       "A FB"},
  };
  // Each case overwrites the prog.* files of the one before. A program that does not assemble ends
  // the whole test, since a stale object would otherwise be run.
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(assemble(c.source));
    std::vector<std::string> args = c.args;
    args.push_back("prog.obj");
    const ProcessResult result = run(args);
    EXPECT_EQ(result.status, c.status) << result.out << result.err;
    EXPECT_NE(result.out.find(c.output), std::string::npos) << result.out;
  }
}

// The program echoes each character and halts after the full stop, so both inputs must end in one
// for the run to exit with 0.
TEST_F(RunCommandTest, SerialInputReachesTheProgramAndItsEchoIsPrinted) {
  ASSERT_TRUE(assemble(R"(
        mov     SCON, #0x50
        mov     TMOD, #0x20
        mov     TH1, #0xFD
        setb    TR1
again:  jnb     RI, again
        clr     RI
        mov     A, SBUF
        mov     SBUF, A
wait:   jnb     TI, wait
        clr     TI
        cjne    A, #'.', again
done:   sjmp    done
)"));
  write_file(dir_ / "input.txt", "file.");
  // The doubled backslash hands tarvik-run the four characters \x21, which it must turn into '!'
  // itself. The file's text goes through as it is.
  for (const std::vector<std::string>& input :
       {std::vector<std::string>{"--input", "hi\\x21."}, {"--input-file", "input.txt"}}) {
    std::vector<std::string> args = input;
    args.push_back("prog.obj");
    const ProcessResult result = run(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')),
              input[0] == "--input" ? "hi!." : "file.");
  }
}

// Checks address, code bytes, source text, changed register and cycle count. The code bytes show
// the encoding: 74 12 is `mov A, #12h`, and F5 F0 stores A at direct address F0h, which is B.
TEST_F(RunCommandTest, TraceShowsEachInstructionWithItsSourceChangesAndCycles) {
  ASSERT_TRUE(
      assemble("        mov     A, #0x12   ; load\n        mov     B, A\ndone:   sjmp done\n"));
  const ProcessResult result = run({"--trace", "prog.obj"});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("0000  74 12     mov A, #0x12"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("A=12  (1)"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("0002  F5 F0     mov B, A"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("B=12  (1)"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("load"), std::string::npos) << "comments are left out";
  // Without the listing the instruction comes from the disassembler.
  fs::remove(dir_ / "prog.lst");
  const ProcessResult bare = run({"--trace", "prog.obj"});
  EXPECT_NE(bare.out.find("0002  F5 F0     MOV 0xF0,A"), std::string::npos) << bare.out;
}

// The two moves take 2 + 3 bytes and 1 + 2 cycles, hence pc 5 and cycles 3; the closing `sjmp`
// adds nothing. R3 holds 21h, printed as decimal 33.
TEST_F(RunCommandTest, JsonGivesTheFinalStateForScripts) {
  ASSERT_TRUE(assemble("        mov     R3, #0x21\n        mov     0x40, #7\ndone:   sjmp done\n"));
  const ProcessResult result = run({"--json", "--cpu", "8051", "prog.obj"});
  EXPECT_EQ(result.status, 0);
  for (const char* part : {"{\"stop\":\"halted\",\"pc\":5,\"cycles\":3,",
                           "\"r\":[0,0,0,33,0,0,0,0]", "\"P1\":255", "\"serial_output\":\"\"}"}) {
    EXPECT_NE(result.out.find(part), std::string::npos) << part << " in " << result.out;
  }
  // Counting commas catches a field that is added, dropped or doubled, so a change to the JSON
  // layout must change this sum too.
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), ','), 8 + 4 + 26 + 128 + 10)
      << "every field once, 128 bytes of RAM on the 8051";
}

TEST_F(RunCommandTest, BadCommandLinesAndFilesAreUsageErrors) {
  ASSERT_TRUE(assemble("done:   sjmp done\n"));
  // The record's bytes before the checksum add up to 01h, so the right checksum is its two's
  // complement, FFh. The FEh here is wrong on purpose.
  write_file(dir_ / "bad.hex", ":0100000000FE\n");
  // prog.obj itself is valid, so the lines that name it can fail only on their option. The empty
  // line lacks an object file.
  const std::vector<std::vector<std::string>> lines = {
      {},
      {"--cpu", "8031", "prog.obj"},
      {"--break", "nowhere", "prog.obj"},
      {"--pin", "P4.0=1", "prog.obj"},
      {"--crystal", "fast", "prog.obj"},
      {"missing.obj"},
      {"bad.hex"},
  };
  for (const std::vector<std::string>& line : lines) {
    const ProcessResult result = run(line);
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_NE(result.err.find("tarvik-run: "), std::string::npos);
  }
  EXPECT_NE(run({"bad.hex"}).err.find("line 1: checksum is FEh, should be FFh"), std::string::npos);
}

}  // namespace
