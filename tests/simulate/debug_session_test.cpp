// The debug session the page drives: lines and addresses from the listing, breakpoints, a
// call stepped over, a run to a place, and a step that waits in idle mode.

#include "simulate/debug_session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/in_memory.h"
#include "simulate/program_files.h"

namespace {

using namespace tarvik;

// Sends "Hello", echoes one received byte, then blinks P1.0 with a delay of 25 cycles a call.
constexpr std::string_view echo_and_blink =
    "; echo and blink\n"                             // 1
    "        .org    0\n"                            // 2
    "        ljmp    start\n"                        // 3
    "\n"                                             // 4
    "        .org    30h\n"                          // 5
    "start:  mov     sp,#2Fh\n"                      // 6  0030
    "        mov     tmod,#20h\n"                    // 7  0033
    "        mov     th1,#0FDh       ; 9600 baud\n"  // 8  0036
    "        setb    tr1\n"                          // 9  0039
    "        mov     scon,#50h\n"                    // 10 003B
    "        mov     dptr,#text\n"                   // 11 003E
    "send:   clr     a\n"                            // 12 0041
    "        movc    a,@a+dptr\n"                    // 13 0042
    "        jz      echo\n"                         // 14 0043
    "        acall   put\n"                          // 15 0045
    "        inc     dptr\n"                         // 16 0047
    "        sjmp    send\n"                         // 17 0048
    "echo:   jnb     ri,echo\n"                      // 18 004A
    "        mov     a,sbuf\n"                       // 19 004D
    "        clr     ri\n"                           // 20 004F
    "        acall   put\n"                          // 21 0051
    "blink:  cpl     P1.0\n"                         // 22 0053
    "        acall   delay\n"                        // 23 0055
    "        sjmp    blink\n"                        // 24 0057
    "put:    clr     ti\n"                           // 25 0059
    "        mov     sbuf,a\n"                       // 26 005B
    "wait:   jnb     ti,wait\n"                      // 27 005D
    "        ret\n"                                  // 28 0060
    "delay:  mov     r7,#10\n"                       // 29 0061
    "d1:     djnz    r7,d1\n"                        // 30 0063
    "        mul     ab\n"                           // 31 0065
    "        ret\n"                                  // 32 0066
    "text:   .db     \"Hello\", 13, 10, 0\n"         // 33 0067
    "        .equ    after, *\n"                     // 34
    "lone:\n";                                       // 35

// Assembles the source in memory and hands both the object and the listing to the session. An
// ASSERT in a helper ends only the helper, so after a failed load the calling test is marked
// failed but still runs on.
void load(DebugSession& session, std::string_view source) {
  const AssembleResult result = assemble_in_memory(std::string(source), AssembleOptions{});
  ASSERT_EQ(result.exit_status, 0) << result.diagnostics;
  ASSERT_EQ(session.load(result.object, result.listing), "");
}

// Checks the map between lines and addresses in both directions. Lines count from 1, and a line
// without an instruction answers address -1 and 0 cycles.
TEST(DebugSessionTest, EachLineHasItsInstructionsAddressAndCycles) {
  DebugSession session;
  load(session, echo_and_blink);
  ASSERT_EQ(session.line_count(), 35u);
  struct Row {
    std::size_t line;
    // Signed and wider than 16 bits, so that -1 can stand beside the whole range 0000 to FFFF.
    std::int32_t address;
    unsigned cycles;
  };
  const Row rows[] = {
      {1, -1, 0},      {2, -1, 0},      {3, 0x0000, 2},  {4, -1, 0},      {5, -1, 0},
      {6, 0x0030, 2},  {9, 0x0039, 1},  {12, 0x0041, 1}, {13, 0x0042, 2}, {15, 0x0045, 2},
      {30, 0x0063, 2}, {31, 0x0065, 4}, {32, 0x0066, 2}, {33, -1, 0},     {34, -1, 0},
      {35, -1, 0},     {36, -1, 0},     {0, -1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("line " + std::to_string(row.line));
    EXPECT_EQ(session.line_address(row.line), row.address);
    EXPECT_EQ(session.line_cycles(row.line), row.cycles);
    if (row.address >= 0) {
      EXPECT_EQ(session.address_line(static_cast<std::uint16_t>(row.address)), row.line);
    }
  }
  // The ljmp fills 0000 to 0002. Only the first byte of an instruction leads back to a line, and 0
  // means that no line was found.
  EXPECT_EQ(session.address_line(0x0001), 0u) << "inside an instruction";
  EXPECT_EQ(session.address_line(0x0067), 0u) << "data";
}

TEST(DebugSessionTest, ABreakpointStopsTheRunAfterTheSerialExchange) {
  DebugSession session;
  load(session, echo_and_blink);
  // The program waits at "echo" until a byte has been received, so without this input the run
  // would never get to the breakpoint at 0053.
  session.simulator().queue_serial_input("x");
  session.set_breakpoint(0x0053, true);
  EXPECT_EQ(session.run(2'000'000), DebugSession::Stop::breakpoint);
  EXPECT_EQ(session.simulator().pc(), 0x0053);
  // The zero that ends the text is not sent: jz leaves the send loop on it. The final x is the
  // echoed input byte.
  EXPECT_EQ(session.simulator().serial_output(), "Hello\r\nx");
  // A run that starts on the breakpoint leaves it, and meets it again one loop later.
  const std::uint64_t before = session.simulator().cycles();
  EXPECT_EQ(session.run(2'000'000), DebugSession::Stop::breakpoint);
  // One round of the blink loop: cpl takes 1 cycle, the call of delay 29 with its return, and sjmp
  // 2, so 32 in all.
  EXPECT_EQ(session.simulator().cycles() - before, 1u + 29u + 2u);
  session.set_breakpoint(0x0053, false);
  EXPECT_EQ(session.run(1000), DebugSession::Stop::limit);
  // The loop passes 0063 ten times a round. Ending at the limit therefore shows that
  // clear_breakpoints removed this one.
  session.set_breakpoint(0x0063, true);
  session.clear_breakpoints();
  EXPECT_EQ(session.run(1000), DebugSession::Stop::limit);
}

// Both run_to and step_over_call set a goal, and the run that follows does the travelling. The
// goal is dropped on arrival, and also when a breakpoint stops the run first.
TEST(DebugSessionTest, StepOverRunsTheCallToItsReturn) {
  DebugSession session;
  load(session, echo_and_blink);
  session.simulator().queue_serial_input("x");
  session.run_to(0x0055);
  EXPECT_TRUE(session.has_goal());
  EXPECT_EQ(session.run(2'000'000), DebugSession::Stop::arrived);
  EXPECT_FALSE(session.has_goal());
  EXPECT_EQ(session.simulator().pc(), 0x0055);

  // acall 2, mov 1, ten djnz 20, mul 4, ret 2.
  const std::uint64_t before = session.simulator().cycles();
  // The cycle count was taken before this call, so the 29 cycles include the acall itself as well
  // as the routine.
  ASSERT_TRUE(session.step_over_call());
  EXPECT_EQ(session.run(2'000'000), DebugSession::Stop::arrived);
  EXPECT_EQ(session.simulator().pc(), 0x0057);
  EXPECT_EQ(session.simulator().cycles() - before, 29u);

  // Elsewhere than at a call nothing happens; the goal is gone, so the run goes on.
  EXPECT_FALSE(session.step_over_call());
  EXPECT_EQ(session.simulator().pc(), 0x0057);
  EXPECT_EQ(session.run(500), DebugSession::Stop::limit);

  // A breakpoint inside the called routine ends the step over there.
  session.run_to(0x0055);
  ASSERT_EQ(session.run(2'000'000), DebugSession::Stop::arrived);
  // Set only after the arrival at 0055: the run before it may have started anywhere in the loop
  // and could have met 0063 on its way.
  session.set_breakpoint(0x0063, true);
  ASSERT_TRUE(session.step_over_call());
  EXPECT_EQ(session.run(2'000'000), DebugSession::Stop::breakpoint);
  EXPECT_EQ(session.simulator().pc(), 0x0063);
  // The unfinished step over leaves no goal behind, so a later run will not stop at 0057 on its
  // account.
  EXPECT_FALSE(session.has_goal());
}

TEST(DebugSessionTest, StepOverARecursiveCallWaitsForItsOwnReturn) {
  // count calls itself until R7 reaches 0; the return address of every inner call is the
  // same as the outer one's, so only the stack tells the outer return apart.
  DebugSession session;
  load(session,
       "        .org    0\n"
       "        mov     r7,#3\n"     // 0000
       "        acall   count\n"     // 0002
       "        sjmp    *\n"         // 0004
       "count:  djnz    r7,inner\n"  // 0006
       "        ret\n"               // 0008
       "inner:  acall   count\n"     // 0009
       "        ret\n");             // 000B
  // Runs only the mov, which puts the program counter on the acall at 0002, where step_over_call
  // has a call to work on.
  EXPECT_EQ(session.step(0), StepEvent::instruction);
  ASSERT_TRUE(session.step_over_call());
  EXPECT_EQ(session.run(10'000), DebugSession::Stop::arrived);
  // R7 goes from 3 to 2, 1 and 0. Two inner calls each push 000B; the ret at 0008 and the first
  // ret at 000B pop those, and the last ret pops 0004.
  EXPECT_EQ(session.simulator().pc(), 0x0004);
  // Three calls put six bytes on the stack. With all of them popped, the stack pointer is back at
  // 07, its value after reset.
  EXPECT_EQ(session.simulator().sp(), 0x07);
  EXPECT_EQ(session.simulator().r(7), 0);
}

// Timer 0 reloads itself from F0, so it overflows every 16 cycles, and its interrupt goes to 000B.
// Setting bit 0 of PCON puts the chip into idle mode until that interrupt comes.
TEST(DebugSessionTest, AStepInIdleModeWaitsForTheInterrupt) {
  DebugSession session;
  load(session,
       "        .org    0\n"
       "        sjmp    main\n"
       "        .org    0Bh\n"
       "        reti\n"
       "main:   mov     tmod,#02h\n"
       "        mov     th0,#0F0h\n"
       "        mov     tl0,#0F0h\n"
       "        mov     ie,#82h\n"
       "        setb    tr0\n"
       "        orl     pcon,#1\n"
       "        sjmp    main\n");
  while (!session.simulator().idle()) ASSERT_EQ(session.step(0), StepEvent::instruction);
  // The argument bounds how long a step may wait in idle mode. 1000 cycles are ample for an
  // overflow that is at most 16 away.
  EXPECT_EQ(session.step(1000), StepEvent::interrupt);
  EXPECT_EQ(session.simulator().pc(), 0x000B);
  while (!session.simulator().idle()) session.step(0);
  // After reti the program goes back to main and sets TL0 to F0 again, so on this second idle the
  // overflow is still more than 3 cycles off.
  EXPECT_EQ(session.step(3), StepEvent::idle) << "the chip stays idle for more than 3 cycles";
}

// Covers two ways of replacing what is loaded: a failed load clears the old program, while
// set_listing changes only the line map and leaves the chip as it is.
TEST(DebugSessionTest, ABadObjectLeavesNoProgramAndTheSameObjectTakesANewListing) {
  DebugSession session;
  load(session, echo_and_blink);
  // The record announces 3 data bytes, but after its type only two bytes follow, where three and a
  // checksum are needed.
  EXPECT_EQ(session.load(":0300000074FF\n", ""), "line 1: the byte count does not fit the record");
  EXPECT_EQ(session.line_count(), 0u);
  // The start of the earlier program stood here. FF shows that its code was erased and not just
  // its lines.
  EXPECT_EQ(session.simulator().code()[0x0030], 0xFF);

  load(session, echo_and_blink);
  session.step(0);
  // The added comment line assembles to nothing, so the object already loaded still fits and only
  // the line numbers move up by one.
  const AssembleResult shifted =
      assemble_in_memory("; one more line\n" + std::string(echo_and_blink), AssembleOptions{});
  session.set_listing(shifted.listing);
  EXPECT_EQ(session.simulator().pc(), 0x0030) << "the chip stays where it was";
  EXPECT_EQ(session.address_line(0x0030), 7u);
}

// The instructions a macro expands to belong to the line that calls it: its address is that of the
// first one, and its cycles are their sum, here 1 + 1.
TEST(DebugSessionTest, AMacroCallIsTheLineOfItsExpansion) {
  DebugSession session;
  load(session,
       "        .org    0\n"          // 1
       "        .macro  twice reg\n"  // 2
       "        inc     reg\n"        // 3
       "        inc     reg\n"        // 4
       "        .endm\n"              // 5
       "        mov     r0,#0\n"      // 6  0000
       "        twice   r0\n"         // 7  0002, 0003
       "        mul     ab\n"         // 8  0004
       "done:   sjmp    done\n");     // 9  0005
  // The expansion adds no lines of its own, so the count stays that of the source.
  ASSERT_EQ(session.line_count(), 9u);
  EXPECT_EQ(session.line_address(3), -1) << "the body's own lines assemble nothing";
  EXPECT_EQ(session.line_address(7), 0x0002);
  EXPECT_EQ(session.line_cycles(7), 2u);
  EXPECT_EQ(session.address_line(0x0002), 7u);
  // The second inc leads back to the calling line too, so a stop in the middle of an expansion
  // still has a line to show.
  EXPECT_EQ(session.address_line(0x0003), 7u);
  EXPECT_EQ(session.address_line(0x0004), 8u);
  EXPECT_EQ(session.line_address(9), 0x0005);
  const std::vector<std::string> texts =
      read_listing_lines(assemble_in_memory("        .org 0\n        .macro two\n        nop\nx:   "
                                            "   nop\n        .endm\n        two\n",
                                            AssembleOptions{})
                             .listing);
  // The .org and .macro lines come first in the source, yet the first text is that of the first
  // instruction.
  EXPECT_EQ(texts[0], "nop");
  EXPECT_EQ(texts[1], "nop") << "the expansion's label and mark left out";
}

TEST(ProgramFilesTest, TheListingMapFollowsEveryRowShape) {
  const AssembleResult result = assemble_in_memory(std::string(echo_and_blink), AssembleOptions{});
  const std::vector<ListedLine> lines = read_listing_map(result.listing);
  ASSERT_EQ(lines.size(), 35u);
  EXPECT_FALSE(lines[0].has_address);
  // An address alone does not mean code: .org has one with 0 bytes, and the session test above
  // expects -1 for that same line.
  EXPECT_TRUE(lines[1].has_address) << ".org lists its address";
  EXPECT_EQ(lines[1].byte_count, 0u);
  EXPECT_EQ(lines[2].instruction, "ljmp start");
  EXPECT_EQ(lines[2].byte_count, 3u);
  // The trailing comment is dropped and the run of blanks after the mnemonic becomes one space.
  EXPECT_EQ(lines[7].instruction, "mov th1,#0FDh");
  // Five letters, then 13, 10 and 0 make the 8 bytes. Data has an address and a byte count but no
  // instruction text.
  EXPECT_EQ(lines[32].byte_count, 8u) << "two rows of bytes, then the text";
  EXPECT_EQ(lines[32].instruction, "");
  EXPECT_EQ(lines[32].address, 0x0067);
  EXPECT_FALSE(lines[34].has_address) << "a label alone";
}

}  // namespace
