// The simulator in lockstep with s51: random instruction streams, the example programs and
// the programs of tests/programs run in both, and the state after every instruction (PC, A,
// B, PSW, SP, DPTR and every other SFR, internal RAM, cycles) must agree.
//
// Where s51 departs from the chip's data sheet the data sheet holds, and the comparison masks
// exactly those places:
// - Accepting an interrupt takes s51 one machine cycle, the chip two: the cycle count may be
//   behind by one per accepted interrupt, and a running timer's count by as many until the
//   program reloads it.
// - s51 keeps a P bit written to PSW until A changes; the chip's P is always the parity of A.
//   P is not compared while s51's P disagrees with the parity of s51's own A.
// - With timer 0 in mode 3, s51 runs timer 1 only while TR1 is set; on the chip TR1 then
//   belongs to TH0, and timer 1 runs whenever it is not in mode 3 itself. From the first step
//   in that state on, TL1 and TH1 are not compared.
// - With INT0 or INT1 level-triggered (IT0, IT1 clear), the chip's IE0 and IE1 follow the
//   pin; s51 sets the flag an instruction after the pin goes low and keeps it when the pin
//   goes high again. Those two flags are not compared while their input is level-triggered.
// - SETB, CLR and CPL of RS0 or RS1 do not switch s51's register bank: the random streams
//   address no PSW bit 3 or 4 with a bit instruction (a byte write to PSW, which switches the
//   bank in both, they do contain).
// - s51 times a transmitted frame from the write to SBUF, TI rising ten bit times later; on
//   the chip the bit times follow a free-running divide-by-16 counter and TI rises at its
//   10th rollover after the write, 9 to 10 bit times later. From the first TI that rises at
//   another instruction the programs are compared by their serial output, and by the time
//   to their end, within one bit time a frame.
// - On s51's 52-family types the UART in mode 1 on timer 1 runs at twice the rate until
//   T2CON is first written: programs that use the UART run as 8051s in both.
// - s51 takes a pending interrupt right after an instruction that writes IE or IP, the chip
//   only after one more instruction; a frame received while RI is set overwrites s51's SBUF
//   where the chip loses it; s51 runs A5 as a one-byte NOP where it is no instruction. None
//   of the compared programs meets these; simulator_test.cpp checks the chip's behaviour.
//
// Without s51 on the PATH the tests are skipped, unless TARVIK_REQUIRE_TOOLS=1 demands it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "assemble/instruction_forms.h"
#include "driver/process.h"
#include "driver/s51_test.h"
#include "scan/token.h"
#include "simulate/program_files.h"
#include "simulate/reference_session.h"
#include "simulate/simulator.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvik;
using namespace tarvik::test;

/// Instructions that one comparison runs at most; a longer program is compared up to there.
constexpr std::size_t step_cap = 6000;

std::string hex2(unsigned value) {
  return hex_byte_text(value);
}

/// Why `sim` differs from `ref` after the same step, or an empty text. `accepted` counts the
/// interrupts accepted so far.
std::string difference(const Simulator& sim, const ReferenceState& ref, std::uint64_t ref_ticks,
                       std::uint64_t accepted, bool has_upper_ram, bool timer1_masked) {
  std::string out;
  const auto report = [&out](const std::string& what) { out += (out.empty() ? "" : ", ") + what; };
  if (sim.pc() != ref.pc)
    report("PC " + std::to_string(sim.pc()) + " vs " + std::to_string(ref.pc));
  const std::uint64_t ref_cycles = ref_ticks / 12;
  if (sim.cycles() < ref_cycles || sim.cycles() > ref_cycles + accepted) {
    report("cycles " + std::to_string(sim.cycles()) + " vs " + std::to_string(ref_cycles));
  }
  const unsigned size = has_upper_ram ? 256 : 128;
  for (unsigned i = 0; i < size; ++i) {
    if (sim.iram(static_cast<std::uint8_t>(i)) != ref.iram[i]) {
      report("iram[" + hex2(i) + "] " + hex2(sim.iram(static_cast<std::uint8_t>(i))) + " vs " +
             hex2(ref.iram[i]));
    }
  }
  const std::uint8_t ref_a = ref.sfr[sfr::ACC - 0x80];
  const bool ref_p_stale =
      ((ref.sfr[sfr::PSW - 0x80] & 1u) != 0) != ((std::popcount(ref_a) & 1) != 0);
  // A timer's TH:TL may run ahead by the extra cycles of the interrupts accepted.
  const auto timer_within = [&](std::uint8_t tl, std::uint8_t th) {
    const unsigned mine = sim.read_sfr(th) << 8 | sim.read_sfr(tl);
    const unsigned theirs = ref.sfr[th - 0x80] << 8 | ref.sfr[tl - 0x80];
    return ((mine - theirs) & 0xFFFFu) <= accepted;
  };
  for (const sfr::SfrName& name : sfr::sfr_names) {
    const std::uint8_t address = name.address;
    if (address == sfr::SBUF) continue;  // compared through the serial output
    if (!has_upper_ram && address >= sfr::T2CON && address <= sfr::TH2) continue;
    std::uint8_t mine = sim.read_sfr(address);
    std::uint8_t theirs = ref.sfr[address - 0x80];
    if (address == sfr::PSW && ref_p_stale) {
      mine &= 0xFE;
      theirs &= 0xFE;
    }
    if (address == sfr::TCON) {
      // IE0 and IE1 of a level-triggered input (IT0, IT1 clear) follow the pin.
      const std::uint8_t level_flags = static_cast<std::uint8_t>(((mine & 0x01) == 0 ? 0x02 : 0) |
                                                                 ((mine & 0x04) == 0 ? 0x08 : 0));
      mine &= static_cast<std::uint8_t>(~level_flags);
      theirs &= static_cast<std::uint8_t>(~level_flags);
    }
    if (mine == theirs) continue;
    if (timer1_masked && (address == sfr::TL1 || address == sfr::TH1)) continue;
    if (accepted != 0 && (address == sfr::TL0 || address == sfr::TH0) &&
        timer_within(sfr::TL0, sfr::TH0))
      continue;
    if (accepted != 0 && (address == sfr::TL1 || address == sfr::TH1) &&
        timer_within(sfr::TL1, sfr::TH1))
      continue;
    if (accepted != 0 && (address == sfr::TL2 || address == sfr::TH2) &&
        timer_within(sfr::TL2, sfr::TH2))
      continue;
    report(std::string(name.name) + " " + hex2(mine) + " vs " + hex2(theirs));
  }
  return out;
}

class ReferenceTest : public ProgramDirectoryTest {
 protected:
  void SetUp() override {
    find_s51();
    if (s51_.empty()) return;
    ProgramDirectoryTest::SetUp();
  }

  /// Runs `hex` in both for as many instructions as the simulator runs before it halts (at
  /// most step_cap) and compares them after each but the first `skip`, which run as one
  /// s51 step. Returns the instructions compared.
  std::size_t compare(const std::string& hex, Derivative cpu, std::size_t skip = 0,
                      std::size_t cap = step_cap) {
    std::size_t steps = 0;
    {
      auto sim = std::make_unique<Simulator>(cpu);
      EXPECT_EQ(load_intel_hex(hex, sim->code()), "");
      while (steps < cap && !sim->halted()) {
        const StepEvent event = sim->step();
        if (event == StepEvent::instruction) ++steps;
        if (event == StepEvent::undefined_opcode || event == StepEvent::power_down) break;
      }
    }
    if (skip >= steps) skip = 0;
    const ReferenceRun ref = run_reference(
        s51_, dir_, hex, cpu == Derivative::i8051 ? "8051" : "8052", steps - skip, skip);
    if (!ref.failure.empty()) {
      ADD_FAILURE() << ref.failure;
      return 0;
    }
    auto sim = std::make_unique<Simulator>(cpu);
    EXPECT_EQ(load_intel_hex(hex, sim->code()), "");
    std::uint64_t ref_ticks = 0;
    bool timer1_masked = false;
    for (std::size_t i = 0; i < ref.steps.size(); ++i) {
      const ReferenceState& state = ref.steps[i];
      const std::uint16_t pc = sim->pc();
      const std::size_t instructions = i == 0 && skip > 0 ? skip : 1;
      std::string problem;
      bool interrupted = false;
      for (std::size_t k = 0; k < instructions; ++k) {
        if (sim->step() != StepEvent::instruction)
          problem = "the simulator did not run an instruction";
      }
      if (problem.empty() && state.interrupt) interrupted = sim->step() == StepEvent::interrupt;
      ref_ticks += state.clock_ticks;
      const std::uint8_t tmod = sim->read_sfr(sfr::TMOD);
      if ((tmod & 0x03) == 3 && (tmod & 0x30) != 0x30) timer1_masked = true;
      if (state.interrupt != interrupted) problem += " interrupt accepted by only one";
      const std::string differs = difference(*sim, state, ref_ticks, sim->interrupts_accepted(),
                                             cpu == Derivative::i8052, timer1_masked);
      const std::uint8_t my_scon = sim->read_sfr(sfr::SCON);
      const std::uint8_t their_scon = state.sfr[sfr::SCON - 0x80];
      if (problem.empty() && (my_scon ^ their_scon) == 0x02 && (my_scon & 0x02) != 0) {
        return i + compare_serial_tail(hex, cpu, *sim);
      }
      if (!problem.empty() || !differs.empty()) {
        ADD_FAILURE() << "after step " << i << " (the instruction at " << hex2(pc >> 8) << hex2(pc)
                      << ", opcode " << hex2(sim->code()[pc]) << "; TMOD "
                      << hex2(sim->read_sfr(sfr::TMOD)) << ", TCON "
                      << hex2(sim->read_sfr(sfr::TCON)) << "): " << problem << differs;
        return i;
      }
    }
    EXPECT_EQ(sim->serial_output(), ref.serial);
    return steps - skip;
  }

  /// From the first frame whose TI rises at another instruction in s51 (see above): both
  /// run on to where the simulator halts; the serial output must be the same, and the time
  /// taken may differ by at most one bit time a frame.
  std::size_t compare_serial_tail(const std::string& hex, Derivative cpu, Simulator& sim) {
    std::size_t steps = 0;
    while (!sim.halted() && sim.cycles() < 100'000'000) {
      if (sim.step() == StepEvent::instruction) ++steps;
    }
    write_file(dir_ / "prog.hex", hex);
    write_file(dir_ / "tail.cmd",
               "fill iram 0 0x7f 0\nfill xram 0 0xffff 0\nfile \"prog.hex\"\nbreak " +
                   std::to_string(sim.pc()) + "\nrun\nquit\n");
    const fs::path serial_path = dir_ / "tail.out";
    const ProcessResult run =
        run_process({s51_.string(), "-t", cpu == Derivative::i8051 ? "8051" : "8052", "-q", "-b",
                     "-C", "tail.cmd", "-S", "out=" + serial_path.string()},
                    dir_, "");
    const std::size_t at = run.out.find("Simulated ");
    if (at == std::string::npos) {
      ADD_FAILURE() << "s51 did not reach " << sim.pc() << ":\n" << run.out;
      return steps;
    }
    const std::uint64_t their_cycles = std::stoull(run.out.substr(at + 10)) / 12;
    EXPECT_EQ(sim.serial_output(), read_file(serial_path));
    // One bit time in machine cycles, from timer 1 in mode 2 as these programs use it.
    const unsigned reload = sim.read_sfr(sfr::TH1);
    const bool smod = (sim.read_sfr(sfr::PCON) & 0x80) != 0;
    const std::uint64_t bit_cycles = std::uint64_t{256u - reload} * (smod ? 16u : 32u);
    const std::uint64_t frames = sim.serial_output().size();
    const std::uint64_t mine = sim.cycles();
    EXPECT_LE(mine > their_cycles ? mine - their_cycles : their_cycles - mine, frames * bit_cycles)
        << "cycles to the end: " << mine << " here, " << their_cycles << " in s51";
    return steps;
  }

  /// Assembles `source` with tarvik in the test's directory and returns the Intel HEX object;
  /// empty on failure.
  std::string assemble(const fs::path& source) const {
    if (assemble_copy(source).status != 0) return {};
    return read_file(dir_ / (source.stem().string() + ".obj"));
  }
};

/// A random program in which every opcode but A5 occurs, each with random operands, and
/// whose flow of control always goes forward (every branch lands on the next instruction
/// or a little further, over NOPs), so that the two runs stay comparable.
class RandomProgram {
 public:
  RandomProgram(std::uint32_t seed, Derivative cpu) : random_(seed), cpu_(cpu) {}

  /// Instructions that set RAM and registers before the random ones.
  std::size_t prelude_instructions() const { return prelude_; }

  std::vector<std::uint8_t> generate(int rounds) {
    // Every byte of RAM and the registers random first; PSW last, as it selects the bank.
    for (unsigned address = 0; address < 0x80; ++address) emit({0x75, byte(address), any()});
    if (cpu_ == Derivative::i8052) {
      for (unsigned address = 0x80; address < 0x100; ++address) {
        emit({0x78, byte(address), 0x76, any()});
      }
      emit({0x75, 0x00, any()});
    }
    emit({0x75, sfr::B, any(), 0x75, sfr::DPL, any(), 0x75, sfr::DPH, any()});
    // The stack stays below 80h on the 8051, for the same reason.
    const unsigned stack_room = cpu_ == Derivative::i8052 ? 0x70 : 0x30;
    emit({0x75, sfr::SP, byte(0x08 + range(stack_room)), 0x74, any(), 0x75, sfr::PSW, any()});
    prelude_ = cpu_ == Derivative::i8052 ? 0x80 + 2 * 0x80 + 1 + 6 : 0x80 + 6;
    std::vector<std::uint8_t> opcodes;
    for (unsigned op = 0; op < 256; ++op) {
      if (op != 0xA5 && (cpu_ == Derivative::i8052 || !reads_internal_ram_through_ri(byte(op)))) {
        opcodes.push_back(byte(op));
      }
    }
    for (int round = 0; round < rounds || code_.size() < 0x900; ++round) {
      std::shuffle(opcodes.begin(), opcodes.end(), random_);
      for (const std::uint8_t op : opcodes) instruction(op);
    }
    emit({0x80, 0xFE});  // the end: a jump to itself
    return code_;
  }

 private:
  static std::uint8_t byte(unsigned value) { return static_cast<std::uint8_t>(value & 0xFFu); }

  // On the 8051 @Ri above 7Fh reaches no RAM, and s51 reads a made-up byte there (the last
  // one fetched): its streams leave out the @Ri forms of internal RAM, which the 8052's cover.
  static bool reads_internal_ram_through_ri(std::uint8_t op) {
    const InstructionForm* row = decode_opcode(op);
    if (row->mnemonic == TK_MOVX) return false;
    using enum OperandForm;
    switch (row->form) {
      case at_ri:
      case a_at_ri:
      case at_ri_a:
      case direct_at_ri:
      case at_ri_direct:
      case at_ri_data:
      case at_ri_data_rel:
        return true;
      default:
        return false;
    }
  }
  unsigned range(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(random_); }
  std::uint8_t any() { return byte(range(256)); }
  std::uint16_t here() const { return static_cast<std::uint16_t>(code_.size()); }
  void emit(std::initializer_list<std::uint8_t> bytes) {
    code_.insert(code_.end(), bytes.begin(), bytes.end());
  }

  /// A direct address: RAM mostly, else a register that changes no pin with a second
  /// function and enables no interrupt.
  std::uint8_t pick_direct() {
    static constexpr std::uint8_t registers[] = {sfr::ACC, sfr::B,   sfr::PSW, sfr::SP,  sfr::DPL,
                                                 sfr::DPH, sfr::P0,  sfr::P1,  sfr::P2,  sfr::TL0,
                                                 sfr::TH0, sfr::TL1, sfr::TH1, sfr::TMOD};
    static constexpr std::uint8_t timer2[] = {sfr::RCAP2L, sfr::RCAP2H, sfr::TL2, sfr::TH2};
    const unsigned pick = range(10);
    if (pick < 7) return byte(range(0x80));
    if (cpu_ != Derivative::i8052) {
      const std::uint8_t choice = registers[range(std::size(registers))];
      return choice == sfr::SP ? sfr::B : choice;
    }
    if (pick < 9) return registers[range(std::size(registers))];
    return timer2[range(std::size(timer2))];
  }

  /// A bit address: RAM bits mostly, else bits of A, B, PSW (but RS0 and RS1), P1 and the
  /// run and overflow flags of TCON.
  std::uint8_t pick_bit() {
    const unsigned pick = range(10);
    if (pick < 6) return byte(range(0x80));
    static constexpr std::uint8_t bits[] = {0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7,
                                            0xF0, 0xF3, 0xF7, 0xD0, 0xD1, 0xD2, 0xD5, 0xD6,
                                            0xD7, 0x90, 0x93, 0x97, 0x8C, 0x8D, 0x8E, 0x8F};
    return bits[range(std::size(bits))];
  }

  /// A branch offset that lands 0-3 bytes past the instruction, over NOPs.
  void forward(std::initializer_list<std::uint8_t> head) {
    const unsigned skip = range(4);
    emit(head);
    code_.push_back(byte(skip));
    for (unsigned i = 0; i < skip; ++i) code_.push_back(0x00);
  }

  void instruction(std::uint8_t op) {
    const InstructionForm* row = decode_opcode(op);
    using enum OperandForm;
    if ((op & 0x1F) == 0x01) {
      // AJMP and ACALL reach their own 2K page; the opcode carries bits 10-8 of the target,
      // so the place decides the opcode: all eight come up in a program longer than 2K.
      const bool call = (op & 0x10) != 0;
      const auto target = static_cast<std::uint16_t>(here() + (call ? 4 : 2));
      if ((target & 0xF800) != ((here() + 2) & 0xF800)) {
        code_.push_back(0x00);
        return;
      }
      emit({byte(((target >> 8) & 7u) << 5 | (call ? 0x11u : 0x01u)), byte(target)});
      if (call) emit({0x80, 0x01, 0x22});  // SJMP over the RET the call lands on
      return;
    }
    switch (op) {
      case 0x02: {  // LJMP to the next instruction
        const auto target = static_cast<std::uint16_t>(here() + 3);
        emit({0x02, byte(target >> 8), byte(target)});
        return;
      }
      case 0x12:  // LCALL, RET and RETI: call a return that lands on a jump over it
      case 0x22:
      case 0x32: {
        const auto target = static_cast<std::uint16_t>(here() + 5);
        emit({0x12, byte(target >> 8), byte(target), 0x80, 0x01,
              op == 0x32 ? byte(0x32) : byte(0x22)});
        return;
      }
      case 0x73: {  // JMP @A+DPTR, with A and DPTR set so that it lands a little ahead
        const std::uint8_t a = any();
        const unsigned skip = range(4);
        const auto target = static_cast<std::uint16_t>(here() + 6 + skip);
        const auto base = static_cast<std::uint16_t>(target - a);
        emit({0x74, a, 0x90, byte(base >> 8), byte(base), 0x73});
        for (unsigned i = 0; i < skip; ++i) code_.push_back(0x00);
        return;
      }
      default:
        break;
    }
    switch (row->form) {
      case rel:
      case rn_rel:
        forward({op});
        return;
      case bit_rel:
        forward({op, pick_bit()});
        return;
      case direct_rel:
      case a_direct_rel:
        forward({op, pick_direct()});
        return;
      case a_data_rel:
      case rn_data_rel:
      case at_ri_data_rel:
        forward({op, any()});
        return;
      case direct:
      case direct_a:
      case a_direct:
      case rn_direct:
      case direct_rn:
      case direct_at_ri:
      case at_ri_direct:
        emit({op, pick_direct()});
        return;
      case bit:
      case c_bit:
      case c_not_bit:
      case bit_c:
        emit({op, pick_bit()});
        return;
      case direct_data:
        emit({op, pick_direct(), any()});
        return;
      case direct_direct:
        emit({op, pick_direct(), pick_direct()});
        return;
      case a_data:
      case rn_data:
      case at_ri_data:
        emit({op, any()});
        return;
      case dptr_data16:
        emit({op, any(), any()});
        return;
      default:
        code_.push_back(op);
        return;
    }
  }

  std::mt19937 random_;
  Derivative cpu_;
  std::size_t prelude_ = 0;
  std::vector<std::uint8_t> code_;
};

struct RandomStream {
  Derivative cpu;
  std::uint32_t seed;
};

class RandomStreamTest : public ReferenceTest,
                         public ::testing::WithParamInterface<RandomStream> {};

// The rounds of the 255 opcodes go on until the program is longer than 2K, so that AJMP and
// ACALL come up with all eight page bits.
TEST_P(RandomStreamTest, AgreesWithS51AfterEveryInstruction) {
  RandomProgram program(GetParam().seed, GetParam().cpu);
  const std::vector<std::uint8_t> code = program.generate(3);
  ASSERT_GT(code.size(), 0x800u);
  const std::size_t compared =
      compare(intel_hex(code), GetParam().cpu, program.prelude_instructions());
  EXPECT_GE(compared, 3u * 255);
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, RandomStreamTest,
    ::testing::Values(RandomStream{Derivative::i8052, 1}, RandomStream{Derivative::i8052, 2},
                      RandomStream{Derivative::i8052, 3}, RandomStream{Derivative::i8052, 4},
                      RandomStream{Derivative::i8051, 1}, RandomStream{Derivative::i8051, 2},
                      RandomStream{Derivative::i8051, 3}, RandomStream{Derivative::i8051, 4}),
    [](const ::testing::TestParamInfo<RandomStream>& info) {
      return std::string(info.param.cpu == Derivative::i8052 ? "i8052_" : "i8051_") +
             std::to_string(info.param.seed);
    });

}  // namespace

namespace {

// The programs a user meets first, and the instruction tour. They are 8051 programs, and
// those that use the UART would meet s51's doubled rate on a 52 type.
class ProgramTest : public ReferenceTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ProgramTest, AgreesWithS51AfterEveryInstruction) {
  const std::string hex = assemble(fs::path(TARVIK_SOURCE_DIR) / GetParam());
  ASSERT_FALSE(hex.empty());
  EXPECT_GT(compare(hex, Derivative::i8051), 100u);
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramTest,
                         ::testing::Values("examples/blink.asm", "examples/serial_hello.asm",
                                           "examples/lookup_table.asm",
                                           "examples/timer_interrupt.asm",
                                           "examples/math_library.asm", "examples/shared/blink.asm",
                                           "examples/shared/hello.asm",
                                           "tests/programs/instruction_tour.asm"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// The real programs of the corpus, each for its first steps: most wait for outside hardware
// sooner or later, which neither simulator has, and both wait alike.
TEST_F(ReferenceTest, CorpusProgramsAgreeWithS51ForTheirFirstSteps) {
  const char* override_dir = std::getenv("TARVIK_CORPUS_DIR");
  const fs::path corpus = override_dir != nullptr
                              ? fs::path(override_dir)
                              : fs::path(TARVIK_SOURCE_DIR) / "../shared/corpus";
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  std::vector<fs::path> objects;
  for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
    if (entry.path().string().ends_with(".oracle.hex")) objects.push_back(entry.path());
  }
  std::sort(objects.begin(), objects.end());
  ASSERT_FALSE(objects.empty());
  for (const fs::path& object : objects) {
    SCOPED_TRACE(object.filename().string());
    compare(read_file(object), Derivative::i8051, 0, 400);
    if (HasFailure()) return;
  }
}

}  // namespace
