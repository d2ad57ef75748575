// The simulator against the chip's data sheet, one peripheral mode at a time. Programs are
// assembled in-process; timing tests run on code memory of NOPs, one machine cycle a step,
// with the registers set directly.

#include "simulate/simulator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "driver/in_memory.h"
#include "simulate/program_files.h"

namespace {

using namespace tarvik;

/// `source` assembled from address 0 (the assembler's default origin is 2000h).
std::unique_ptr<Simulator> assembled(std::string_view source, Derivative cpu = Derivative::i8052) {
  // Programs that open with their own `.org 0` simply repeat the added one. The checks here are
  // not fatal, so a simulator is returned even when the source did not assemble.
  const AssembleResult result =
      assemble_in_memory("        .org 0\n" + std::string(source), AssembleOptions{});
  EXPECT_EQ(result.exit_status, 0) << result.diagnostics;
  auto sim = std::make_unique<Simulator>(cpu);
  EXPECT_EQ(load_intel_hex(result.object, sim->code()), "");
  return sim;
}

/// A simulator whose code memory is all NOPs: each step is one machine cycle.
std::unique_ptr<Simulator> on_nops(Derivative cpu = Derivative::i8052) {
  // Opcode 00 is NOP. All 64K are filled because the timer 2 capture test steps through more than
  // 65536 of them.
  auto sim = std::make_unique<Simulator>(cpu);
  for (unsigned i = 0; i < 0x10000; ++i) sim->code()[i] = 0x00;
  return sim;
}

// Counts from the present cycle and stops at the first step that reaches the target. On NOPs that
// is exact; a two-cycle instruction can overshoot by one. The clock has to be running: in
// power-down the count stands still and the loop would not end.
void run_cycles(Simulator& sim, std::uint64_t cycles) {
  const std::uint64_t end = sim.cycles() + cycles;
  while (sim.cycles() < end) sim.step();
}

// Asks halted() before each step, so a program already at its final jump is not stepped. The cycle
// limit turns a program that never halts into a failed check that shows its PC.
void run_to_halt(Simulator& sim, std::uint64_t max_cycles = 10'000'000) {
  while (!sim.halted() && sim.cycles() < max_cycles) sim.step();
  EXPECT_TRUE(sim.halted()) << "PC " << sim.pc();
}

// Start values and expected results for timer 0. In mode 0 `tl_after` covers only the low five
// bits of TL0.
struct TimerCase {
  const char* what;
  std::uint8_t tmod, tcon, th, tl;
  unsigned cycles;
  std::uint8_t th_after, tl_after;
  bool tf0, tf1;
};

// TH0/TL0 after a number of cycles with TMOD and TCON as given; TF0 and TF1 after them.
TEST(SimulatorTimerTest, TimerZeroCountsInEachMode) {
  // Traces of the less obvious rows: in mode 0, TL 1Eh goes to 1Fh, then to 0 with a carry that
  // takes TH from FFh to 0 and sets TF0. In mode 2, FEh goes to FFh, reloads 80h and counts on to
  // 81h. In mode 3, TCON 50h sets TR0 and TR1, so both halves overflow in the same cycle, each
  // with its own flag.
  const TimerCase cases[] = {
      {"mode 0: 13 bits, the low five of TL below TH", 0x00, 0x10, 0xFF, 0x1E, 2, 0x00, 0x00, true,
       false},
      {"mode 0 carries from TL bit 4 into TH", 0x00, 0x10, 0x12, 0x1F, 1, 0x13, 0x00, false, false},
      {"mode 1: 16 bits", 0x01, 0x10, 0xFF, 0xFE, 3, 0x00, 0x01, true, false},
      {"mode 2: TL reloads from TH", 0x02, 0x10, 0x80, 0xFE, 3, 0x80, 0x81, true, false},
      {"mode 3: TL0 under TR0, TH0 under TR1 sets TF1", 0x03, 0x50, 0xFF, 0xFF, 1, 0x00, 0x00, true,
       true},
      {"stopped without TR0", 0x01, 0x00, 0xFF, 0xFF, 5, 0xFF, 0xFF, false, false},
      {"GATE with INT0 high counts", 0x09, 0x10, 0x00, 0x10, 4, 0x00, 0x14, false, false},
      {"C/T counts pin edges, not cycles", 0x05, 0x10, 0x00, 0x10, 4, 0x00, 0x10, false, false},
  };
  for (const TimerCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto sim = on_nops();
    sim->write_sfr(sfr::TMOD, c.tmod);
    sim->write_sfr(sfr::TH0, c.th);
    sim->write_sfr(sfr::TL0, c.tl);
    // TCON comes last, so the run bit is set when mode and start value are already in place.
    sim->write_sfr(sfr::TCON, c.tcon);
    run_cycles(*sim, c.cycles);
    EXPECT_EQ(sim->read_sfr(sfr::TH0), c.th_after);
    // Mode 0 counts in the low five bits of TL0 only, so the upper three are masked off and left
    // unchecked.
    EXPECT_EQ(sim->read_sfr(sfr::TL0) & (c.tmod == 0 ? 0x1F : 0xFF), c.tl_after);
    EXPECT_EQ((sim->read_sfr(sfr::TCON) & 0x20) != 0, c.tf0);
    EXPECT_EQ((sim->read_sfr(sfr::TCON) & 0x80) != 0, c.tf1);
  }
}

// TR0 is set throughout, so the INT0 pin, P3.2, alone decides whether timer 0 counts. The falling
// edge also raises IE0, but no interrupt is enabled that could take the CPU off the NOPs.
TEST(SimulatorTimerTest, GateHoldsTheTimerWhileIntZeroIsLow) {
  auto sim = on_nops();
  sim->write_sfr(sfr::TMOD, 0x09);
  sim->write_sfr(sfr::TCON, 0x11);  // TR0, INT0 edge-triggered
  sim->drive_pin(3, 2, false);
  run_cycles(*sim, 10);
  EXPECT_EQ(sim->read_sfr(sfr::TL0), 0);
  sim->drive_pin(3, 2, true);
  run_cycles(*sim, 10);
  EXPECT_EQ(sim->read_sfr(sfr::TL0), 10);
}

TEST(SimulatorTimerTest, CounterModeCountsFallingEdgesOnTheTPins) {
  auto sim = on_nops();
  sim->write_sfr(sfr::TMOD, 0x55);  // both counters, mode 1
  sim->write_sfr(sfr::TCON, 0x50);
  // The pin is back high before the step, so the falling edge has to be noticed when the pin is
  // driven; sampling the level once a step would miss it.
  for (int i = 0; i < 3; ++i) {
    sim->drive_pin(3, 4, false);
    sim->drive_pin(3, 4, true);
    sim->step();
  }
  // The fourth step brings no edge on T0, so TL0 stays at 3 while the single edge on T1 gives TL1
  // its 1.
  sim->drive_pin(3, 5, false);
  sim->step();
  EXPECT_EQ(sim->read_sfr(sfr::TL0), 3);
  EXPECT_EQ(sim->read_sfr(sfr::TL1), 1);
}

// Timer 0 in mode 3 takes over TR1 and TF1 for TH0. Timer 1 therefore counts with TR1 clear, and
// only its own mode 3 stops it.
TEST(SimulatorTimerTest, WithTimerZeroInModeThreeTimerOneRunsOutsideItsOwnModeThree) {
  auto sim = on_nops();
  sim->write_sfr(sfr::TMOD, 0x13);  // timer 1 mode 1, timer 0 mode 3; TR1 clear
  run_cycles(*sim, 7);
  EXPECT_EQ(sim->read_sfr(sfr::TL1), 7);
  sim->write_sfr(sfr::TMOD, 0x33);  // timer 1 in its own mode 3 holds its count
  run_cycles(*sim, 7);
  EXPECT_EQ(sim->read_sfr(sfr::TL1), 7);
  EXPECT_EQ(sim->read_sfr(sfr::TCON) & 0x80, 0) << "TF1 belongs to TH0 now";
}

TEST(SimulatorTimerTest, TimerTwoAutoReloadsCapturesAndGeneratesBaud) {
  {
    SCOPED_TRACE("auto-reload from RCAP2 on overflow, TF2 set");
    auto sim = on_nops();
    sim->write_sfr(sfr::RCAP2H, 0xFF);
    sim->write_sfr(sfr::RCAP2L, 0xF0);
    sim->write_sfr(sfr::TH2, 0xFF);
    sim->write_sfr(sfr::TL2, 0xFE);
    sim->write_sfr(sfr::T2CON, 0x04);
    // FFFEh goes to FFFFh, reloads FFF0h and counts on to FFF1h.
    run_cycles(*sim, 3);
    EXPECT_EQ(sim->read_sfr(sfr::TH2), 0xFF);
    EXPECT_EQ(sim->read_sfr(sfr::TL2), 0xF1);
    EXPECT_NE(sim->read_sfr(sfr::T2CON) & 0x80, 0);
  }
  {
    SCOPED_TRACE("capture on a T2EX falling edge with EXEN2, EXF2 set");
    auto sim = on_nops();
    sim->write_sfr(sfr::T2CON, 0x0D);  // EXEN2, TR2, CP/RL2
    // Timer 2 starts from zero after construction, so 123h cycles leave 0123h for the capture to
    // copy into RCAP2H and RCAP2L.
    run_cycles(*sim, 0x123);
    // No step follows before the checks: the capture takes place as the pin is driven. The mask
    // C0h then shows EXF2 set and TF2 still clear.
    sim->drive_pin(1, 1, false);
    EXPECT_EQ(sim->read_sfr(sfr::RCAP2H), 0x01);
    EXPECT_EQ(sim->read_sfr(sfr::RCAP2L), 0x23);
    EXPECT_EQ(sim->read_sfr(sfr::T2CON) & 0xC0, 0x40);
    // 65536 further cycles wrap a 16-bit count wherever it stands.
    run_cycles(*sim, 0x10000);
    EXPECT_NE(sim->read_sfr(sfr::T2CON) & 0x80, 0) << "a capture timer overflows to TF2";
  }
  {
    SCOPED_TRACE("as baud generator: fosc/2, reload, no TF2");
    auto sim = on_nops();
    sim->write_sfr(sfr::RCAP2H, 0xFF);
    sim->write_sfr(sfr::RCAP2L, 0xDC);  // 36 counts: 9600 baud at 11.0592 MHz
    sim->write_sfr(sfr::T2CON, 0x34);   // RCLK, TCLK, TR2
    run_cycles(*sim, 5);
    // At fosc/2 the timer counts six times in a machine cycle of 12 clocks, so 5 cycles from zero
    // give 30.
    EXPECT_EQ(sim->read_sfr(sfr::TL2), 30);
    EXPECT_EQ(sim->read_sfr(sfr::T2CON) & 0x80, 0);
  }
}

/// Machine cycles from a write to SBUF until TI, with SCON, PCON, TMOD and TH1 as given.
std::uint64_t cycles_to_ti(Derivative cpu, std::uint8_t scon, std::uint8_t pcon, std::uint8_t t2con,
                           std::uint64_t warm_up) {
  // Both baud sources get their reload values in every case, and `t2con` chooses between them. TL1
  // and TL2 are preset to the reload value so that the first period has full length: 3 cycles for
  // timer 1 in mode 2 and 36 counts for timer 2.
  auto sim = on_nops(cpu);
  sim->write_sfr(sfr::TMOD, 0x20);
  sim->write_sfr(sfr::TH1, 0xFD);
  sim->write_sfr(sfr::TL1, 0xFD);
  sim->write_sfr(sfr::PCON, pcon);
  sim->write_sfr(sfr::RCAP2H, 0xFF);
  sim->write_sfr(sfr::RCAP2L, 0xDC);
  sim->write_sfr(sfr::TH2, 0xFF);
  sim->write_sfr(sfr::TL2, 0xDC);
  sim->write_sfr(sfr::T2CON, t2con);
  sim->write_sfr(sfr::TCON, 0x40);
  sim->write_sfr(sfr::SCON, scon);
  // Moves the write to another phase of the free-running bit-rate divider.
  run_cycles(*sim, warm_up);
  sim->write_sfr(sfr::SBUF, 'x');
  // Bounds the wait. If TI never comes, about 100000 is returned, far above the largest limit in
  // the table, 11 x 96 + 1 = 1057, so the caller's check fails.
  const std::uint64_t start = sim->cycles();
  while ((sim->read_sfr(sfr::SCON) & 0x02) == 0 && sim->cycles() < start + 100000) sim->step();
  EXPECT_EQ(sim->serial_output(), "x");
  return sim->cycles() - start;
}

// One serial mode with its bit time in machine cycles. The bit time is a double because mode 2
// divides the oscillator directly: 64 clocks are 5.33 cycles.
struct UartCase {
  const char* what;
  Derivative cpu;
  std::uint8_t scon, pcon, t2con;
  double bit_cycles;
  double bits_low, bits_high;  ///< TI rises between these bit times after the write.
};

// TI at the 10th (mode 1) or 11th (modes 2, 3) rollover of the divide-by-16 counter after
// the write, whatever the counter's phase at the write; in mode 0 after eight machine cycles.
TEST(SimulatorSerialTest, TransmitterSetsTiAtTheRolloverTheDataSheetNames) {
  // Timer 1 overflows every 3 cycles. With SMOD clear a bit takes 32 overflows, 96 cycles; with
  // SMOD set it takes 16, 48 cycles. Timer 2 makes 36 counts at 6 a cycle, so it overflows every 6
  // cycles, and 16 overflows are 96 again.
  const UartCase cases[] = {
      {"mode 0: a bit per machine cycle", Derivative::i8051, 0x00, 0x00, 0x00, 1.0, 8, 8},
      {"mode 1, timer 1, SMOD 0: 9600 baud", Derivative::i8051, 0x40, 0x00, 0x00, 96.0, 9, 10},
      {"mode 1 on an 8052: the same rate", Derivative::i8052, 0x40, 0x00, 0x00, 96.0, 9, 10},
      {"mode 1, SMOD 1: twice the rate", Derivative::i8051, 0x40, 0x80, 0x00, 48.0, 9, 10},
      {"mode 2: fosc/64", Derivative::i8051, 0x80, 0x00, 0x00, 64.0 / 12, 10, 11},
      {"mode 2, SMOD 1: fosc/32", Derivative::i8051, 0x80, 0x80, 0x00, 32.0 / 12, 10, 11},
      {"mode 3, timer 1", Derivative::i8051, 0xC0, 0x00, 0x00, 96.0, 10, 11},
      {"mode 1 on timer 2 (TCLK)", Derivative::i8052, 0x40, 0x00, 0x14, 36.0 / 6 * 16, 9, 10},
  };
  for (const UartCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The values lie within one bit time of 96 cycles, so the write meets the divider at its
    // start, in the middle and near its end.
    for (const std::uint64_t warm_up : {0, 7, 50, 95}) {
      SCOPED_TRACE("written after " + std::to_string(warm_up) + " cycles");
      const double cycles =
          static_cast<double>(cycles_to_ti(c.cpu, c.scon, c.pcon, c.t2con, warm_up));
      // One cycle of slack on each side, since TI is seen only at whole steps and a bit time need
      // not be whole. For mode 1 at 96 cycles a bit, 863 to 961 cycles pass.
      EXPECT_GE(cycles, c.bits_low * c.bit_cycles - 1);
      EXPECT_LE(cycles, c.bits_high * c.bit_cycles + 1);
    }
  }
}

// The test never clears RI, so the first frame is received and the second meets a full receiver.
TEST(SimulatorSerialTest, ReceiverSetsRiAndLosesAFrameThatEndsWhileRiIsSet) {
  auto sim = on_nops(Derivative::i8051);
  sim->write_sfr(sfr::TMOD, 0x20);
  sim->write_sfr(sfr::TH1, 0xFD);
  sim->write_sfr(sfr::TL1, 0xFD);
  sim->write_sfr(sfr::TCON, 0x40);
  sim->write_sfr(sfr::SCON, 0x50);  // mode 1, REN
  sim->queue_serial_input("AB");
  constexpr std::uint64_t bit_cycles = 96;  // 9600 baud at 11.0592 MHz
  // Nine bit times cover the start bit and eight data bits; the stop bit, which decides whether
  // the frame is accepted, is still to come.
  run_cycles(*sim, bit_cycles * 9);
  EXPECT_EQ(sim->read_sfr(sfr::SCON) & 0x01, 0) << "no RI before the stop bit";
  run_cycles(*sim, bit_cycles * 2);
  EXPECT_EQ(sim->read_sfr(sfr::SCON) & 0x05, 0x05) << "RI, and the stop bit in RB8";
  EXPECT_EQ(sim->read_sfr(sfr::SBUF), 'A');
  // Twelve more bit times are enough for B's ten-bit frame. The empty queue afterwards shows that
  // B was taken off the line and dropped, not held back until RI is cleared.
  run_cycles(*sim, bit_cycles * 12);  // B arrives with RI still set: it is lost
  EXPECT_EQ(sim->read_sfr(sfr::SBUF), 'A');
  EXPECT_EQ(sim->serial_input_pending(), 0u);
}

// After construction SCON selects mode 0 with REN clear, so 20 cycles leave the character in the
// queue. Writing 10h sets REN with RI clear, and eight cycles then bring in eight bits.
TEST(SimulatorSerialTest, ModeZeroReceivesOnlyWithRenSetAndRiClear) {
  auto sim = on_nops(Derivative::i8051);
  sim->queue_serial_input("Q");
  run_cycles(*sim, 20);
  EXPECT_EQ(sim->serial_input_pending(), 1u);
  sim->write_sfr(sfr::SCON, 0x10);
  run_cycles(*sim, 8);
  EXPECT_EQ(sim->read_sfr(sfr::SCON) & 0x01, 1);
  EXPECT_EQ(sim->read_sfr(sfr::SBUF), 'Q');
}

// RI is cleared before the echo goes out, so the next frame can be accepted while the program
// still waits for TI. `jnb RI, again` jumps to itself as well while it waits; halted() must not
// take that for the end, or the output would be cut short.
TEST(SimulatorSerialTest, EchoProgramReceivesAndSendsAtLineSpeed) {
  auto sim = assembled(R"(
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
)");
  sim->queue_serial_input("hi.");
  run_to_halt(*sim);
  EXPECT_EQ(sim->serial_output(), "hi.");
}

// A program that writes its last character and then jumps to itself has not halted until the
// frame has left the transmitter.
TEST(SimulatorSerialTest, TheLastFrameLeavesBeforeTheProgramHalts) {
  auto sim = assembled(R"(
        mov     SCON, #0x40
        mov     TMOD, #0x20
        mov     TH1, #0xFD
        setb    TR1
        mov     SBUF, #'!'
done:   sjmp    done
)");
  // A bit takes 96 cycles here, so the closing `sjmp` repeats for more than 800 cycles before
  // halted() may turn true.
  run_to_halt(*sim);
  EXPECT_EQ(sim->serial_output(), "!");
}

// Interrupts: polling order within a level, the high level first, nesting, RETI.
TEST(SimulatorInterruptTest, PriorityLevelsAndPollingOrderDecide) {
  struct Case {
    const char* what;
    std::uint8_t ip;
    std::uint16_t first_vector;
  };
  // 0Bh is the vector of timer 0 and 13h that of INT1. IP 04h raises INT1 alone to the high level,
  // which reverses the order of the same two requests.
  const Case cases[] = {
      {"same level: TF0 is polled before IE1", 0x00, 0x0B},
      {"IE1 at the high level goes first", 0x04, 0x13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto sim = on_nops();
    // IT1 has to be set with IE1: in level mode the flag would follow the INT1 pin, which is high,
    // and the request would vanish.
    sim->write_sfr(sfr::TCON, 0x2C);  // TF0 and IE1 pending, INT1 edge-triggered
    sim->write_sfr(sfr::IP, c.ip);
    sim->write_sfr(sfr::IE, 0x86);  // EA, ET0, EX1
    EXPECT_EQ(sim->step(), StepEvent::instruction) << "one more instruction after writing IE";
    EXPECT_EQ(sim->step(), StepEvent::interrupt);
    EXPECT_EQ(sim->pc(), c.first_vector);
    EXPECT_EQ(sim->last_cycles(), 2u) << "the hardware call takes two cycles";
  }
}

// Address 41h gets its 2 only in the INT1 routine, and the timer routine copies it to 42h
// afterwards. Without nesting the copy would be made too early and leave 0 in 42h. The NOP after
// `setb IE1` leaves room for the request to be taken before the copy.
TEST(SimulatorInterruptTest, HighLevelNestsInALowRoutineAndRetiReturns) {
  auto sim = assembled(R"(
        .org    0
        ljmp    start
        .org    0x0B
        ljmp    t0_isr
        .org    0x13
        ljmp    x1_isr
        .org    0x30
start:  mov     SP, #0x60
        setb    IT1             ; INT1 edge-triggered: a flag set by the program stays
        mov     IP, #0x04       ; INT1 high
        mov     IE, #0x86
        setb    TF0             ; the low-level request
        nop
done:   sjmp    done
t0_isr: mov     0x40, #1
        setb    IE1             ; the high-level one, taken inside this routine
        nop
        mov     0x42, 0x41      ; after the nested routine returned
        clr     EA
        reti
x1_isr: mov     0x41, #2
        reti
)");
  // Depends on the `clr EA` in the timer routine: while a source is enabled, halted() stays false
  // even at `done`.
  run_to_halt(*sim);
  EXPECT_EQ(sim->iram(0x40), 1);
  EXPECT_EQ(sim->iram(0x42), 2) << "the high-level routine ran inside the low one";
  // SP is back at its start value, so both hardware calls were matched by a RETI.
  EXPECT_EQ(sim->sp(), 0x60);
  EXPECT_EQ(sim->interrupts_accepted(), 2u);
  EXPECT_EQ(sim->read_sfr(sfr::TCON) & 0x28, 0) << "TF0 and edge IE1 cleared on the way in";
}

// IE 8Ah enables both timers at the low level. The timer 0 routine raises TF1 and then copies 42h
// to 41h; the copy is 0 only if timer 1's routine, which writes 7, has waited. The routine sits
// directly at its vector and must end before 1Bh, where timer 1's begins.
TEST(SimulatorInterruptTest, ALowRoutineIsNotInterruptedByAnotherLowRequest) {
  auto sim = assembled(R"(
        .org    0
        ljmp    start
        .org    0x0B
        inc     0x40
        setb    TF1             ; low level, waits for the RETI
        mov     0x41, 0x42
        reti
        .org    0x1B
        mov     0x42, #7
        clr     EA
        reti
        .org    0x30
start:  mov     IE, #0x8A
        setb    TF0
        nop
done:   sjmp    done
)");
  run_to_halt(*sim);
  EXPECT_EQ(sim->iram(0x40), 1);
  EXPECT_EQ(sim->iram(0x41), 0) << "timer 1's routine had not run yet";
  EXPECT_EQ(sim->iram(0x42), 7);
}

// TI and RI share vector 23h, so the routine has to read the flags to learn which one called it.
// That is why the hardware leaves TI set.
TEST(SimulatorInterruptTest, SerialAndTimerTwoFlagsStayForTheRoutine) {
  auto sim = on_nops();
  sim->write_sfr(sfr::SCON, 0x02);  // TI
  sim->write_sfr(sfr::IE, 0x90);
  // Uses up the one instruction that still runs after a write to IE.
  sim->step();
  EXPECT_EQ(sim->step(), StepEvent::interrupt);
  EXPECT_EQ(sim->pc(), 0x23);
  EXPECT_EQ(sim->read_sfr(sfr::SCON) & 0x02, 0x02);
}

TEST(SimulatorInterruptTest, ExternalInterruptsByEdgeAndByLevel) {
  auto sim = on_nops();
  sim->write_sfr(sfr::TCON, 0x01);  // INT0 edge-triggered
  sim->drive_pin(3, 2, false);
  EXPECT_EQ(sim->read_sfr(sfr::TCON) & 0x02, 0x02);
  sim->drive_pin(3, 2, true);
  EXPECT_EQ(sim->read_sfr(sfr::TCON) & 0x02, 0x02) << "an edge is latched";
  // Pin P3.2 is high again by now, so leaving edge mode drops the latched request.
  sim->write_sfr(sfr::TCON, 0x00);  // level-triggered: the flag follows the pin
  EXPECT_EQ(sim->read_sfr(sfr::TCON) & 0x02, 0x00);
  sim->drive_pin(3, 3, false);
  EXPECT_EQ(sim->read_sfr(sfr::TCON) & 0x08, 0x08);
  sim->write_sfr(sfr::IE, 0x84);
  sim->step();
  EXPECT_EQ(sim->step(), StepEvent::interrupt);
  EXPECT_EQ(sim->pc(), 0x13);
  // The pin is still low, so the request stands until the outside releases it.
  EXPECT_EQ(sim->read_sfr(sfr::TCON) & 0x08, 0x08) << "a level request is not cleared";
}

// A pin reads as latch AND outside: F0h with 7Fh gives 70h. CPL sees the latch's 1 in bit 7 and
// clears it, leaving 70h in the latch; had it read the pin's 0, the latch would stay at F0h.
TEST(SimulatorPortTest, PinsReadLowWhenTheLatchOrTheOutsideDrivesThemLow) {
  auto sim = assembled(R"(
        mov     P1, #0xF0
        mov     0x30, P1        ; the pins
        cpl     P1.7            ; read-modify-write: the latch
        mov     0x31, P1
done:   sjmp    done
)");
  sim->drive_pin(1, 0, true);
  sim->drive_port(1, 0x7F);  // the outside pulls P1.7 low
  run_to_halt(*sim);
  EXPECT_EQ(sim->iram(0x30), 0x70);
  EXPECT_EQ(sim->sfr_latch(sfr::P1), 0x70) << "CPL read the latch's 1, not the pin's 0";
  EXPECT_EQ(sim->iram(0x31), 0x70);
  EXPECT_EQ(sim->port_pins(1), 0x70);
}

// 07h has three one bits, so P is 1 and PSW reads 01h straight after 00h was written to it. RS0
// moves R0 from address 00h to 08h and back, so the two writes land in different bytes.
TEST(SimulatorCoreTest, ParityFollowsAAndBitWritesToPswSwitchBanks) {
  auto sim = assembled(R"(
        mov     A, #0x07
        mov     PSW, #0x00      ; P cannot be written: it is A's parity
        mov     0x30, PSW
        setb    RS0
        mov     R0, #0x55       ; bank 1: address 08h
        clr     RS0
        mov     R0, #0x66
done:   sjmp    done
)");
  run_to_halt(*sim);
  EXPECT_EQ(sim->iram(0x30), 0x01);
  EXPECT_EQ(sim->iram(0x08), 0x55);
  EXPECT_EQ(sim->iram(0x00), 0x66);
}

// PC stays on the A5 and the clock does not advance, so the caller can still report the address of
// the opcode.
TEST(SimulatorCoreTest, UndefinedOpcodeStopsWithoutRunning) {
  auto sim = assembled("        nop\n        .db 0xA5\n");
  EXPECT_EQ(sim->step(), StepEvent::instruction);
  EXPECT_EQ(sim->step(), StepEvent::undefined_opcode);
  EXPECT_EQ(sim->pc(), 1);
  EXPECT_EQ(sim->cycles(), 1u);
}

// Address 90h means two things: through @R0 it is upper RAM, which only the 8052 has, and as a
// direct address it is P1 on both. The different values, 5Ah and 3Ch, show that neither write
// reached the other's place.
TEST(SimulatorCoreTest, UpperRamOnlyOnTheEightyFiftyTwo) {
  for (const Derivative cpu : {Derivative::i8051, Derivative::i8052}) {
    auto sim = assembled(R"(
        mov     R0, #0x90
        mov     @R0, #0x5A
        mov     0x90, #0x3C     ; direct: P1, not RAM
done:   sjmp    done
)",
                         cpu);
    run_to_halt(*sim);
    EXPECT_EQ(sim->iram(0x90), cpu == Derivative::i8052 ? 0x5A : 0x00);
    EXPECT_EQ(sim->sfr_latch(sfr::P1), 0x3C);
  }
}

// Timer 0 starts at FF00h and overflows after 256 cycles, most of them spent idle, hence more than
// 200 idle steps. Its routine stops the timer, and RETI leads to the instruction after the one
// that set IDL. The write to 31h must not happen, as power-down comes first.
TEST(SimulatorPowerTest, IdleStopsTheCpuUntilAnInterruptAndPowerDownUntilReset) {
  auto sim = assembled(R"(
        .org    0
        ljmp    start
        .org    0x0B
        clr     TR0
        reti
        .org    0x30
start:  mov     TMOD, #0x01
        mov     TH0, #0xFF
        mov     TL0, #0x00
        mov     IE, #0x82
        setb    TR0
        orl     PCON, #1        ; idle until timer 0 overflows
        mov     0x30, #1
        orl     PCON, #2        ; power-down
        mov     0x31, #1
)");
  std::uint64_t idle_steps = 0;
  StepEvent event = StepEvent::instruction;
  // The bound of 1000 steps keeps the test finite should power-down never be reported.
  for (int i = 0; i < 1000 && event != StepEvent::power_down; ++i) {
    event = sim->step();
    if (event == StepEvent::idle) ++idle_steps;
  }
  EXPECT_EQ(event, StepEvent::power_down);
  EXPECT_GT(idle_steps, 200u);
  EXPECT_EQ(sim->iram(0x30), 1) << "the instruction after the one that set IDL ran";
  EXPECT_EQ(sim->iram(0x31), 0);
  const std::uint64_t cycles = sim->cycles();
  EXPECT_EQ(sim->step(), StepEvent::power_down);
  EXPECT_EQ(sim->cycles(), cycles) << "no clock in power-down";
  sim->reset();
  EXPECT_EQ(sim->step(), StepEvent::instruction);
}

// halted() judges the instruction at PC, so it holds before the first step. It goes by the enable
// bits and not by whether a source can fire: with IE 82h it is false although timer 0 is not
// running.
TEST(SimulatorCoreTest, HaltedOnlyWhereNoInterruptCanLeaveTheLoop) {
  auto sim = assembled("done:   sjmp    done\n");
  EXPECT_TRUE(sim->halted());
  sim->write_sfr(sfr::IE, 0x82);
  EXPECT_FALSE(sim->halted());
  sim->write_sfr(sfr::IE, 0x80);
  EXPECT_TRUE(sim->halted()) << "EA alone enables no source";
}

// Both simulators exist before either runs, so state held in common would show up as the first
// one's 1 in the second, or as the second one's 2 in the first.
TEST(SimulatorCoreTest, TwoSimulatorsShareNothing) {
  auto first = assembled("        mov 0x30, #1\ndone:   sjmp done\n");
  auto second = assembled("        mov 0x30, #2\ndone:   sjmp done\n");
  run_to_halt(*first);
  EXPECT_EQ(second->iram(0x30), 0);
  run_to_halt(*second);
  EXPECT_EQ(first->iram(0x30), 1);
  EXPECT_EQ(second->iram(0x30), 2);
}

}  // namespace
