// Proof by execution: the example programs and a dedicated instruction program are assembled
// to Intel HEX by the tarvik binary, loaded into the s51 8051 simulator and run to a label
// whose address the listing gives; registers, memory and serial output are then compared
// with values that these tests compute from what each program must do.
//
// Without s51 on the PATH the tests are skipped, unless TARVIK_REQUIRE_TOOLS=1 demands it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "driver/process.h"
#include "driver/s51_test.h"

namespace {

namespace fs = std::filesystem;

/// Instructions the simulator may run before it must have reached the stop label.
constexpr long simulator_step_limit = 20'000'000;
/// A value the simulator prints only for the marker expression: what follows it are the
/// answers to the queries, one per line.
constexpr long long marker_value = 7130725;

using namespace tarvik::test;

std::string hex_text(std::uint32_t value) {
  std::ostringstream text;
  text << "0x" << std::hex << value;
  return text.str();
}

std::string iram(std::uint32_t address) {
  return "iram[" + hex_text(address) + "]";
}
std::string sfr(std::uint32_t address) {
  return "sfr[" + hex_text(address) + "]";
}
std::string rom(std::uint32_t address) {
  return "rom[" + hex_text(address) + "]";
}

// Special function register addresses of the 8051.
constexpr std::uint32_t sfr_p1 = 0x90;
constexpr std::uint32_t sfr_scon = 0x98;
constexpr std::uint32_t sfr_tmod = 0x89;
constexpr std::uint32_t sfr_th1 = 0x8D;
constexpr std::uint32_t sfr_ie = 0xA8;

/// The address at which `label` was assembled, read from a tarvik listing. A label alone on
/// its line is listed without an address; it takes the address of the next line that has one.
std::optional<std::uint32_t> label_address(const std::string& listing, std::string_view label) {
  std::istringstream rows(listing);
  std::string row;
  bool pending = false;
  while (std::getline(rows, row)) {
    std::optional<std::uint32_t> address;
    if (row.size() >= 6 && row[4] == ':' && row[5] == ' ' &&
        std::all_of(row.begin(), row.begin() + 4, [](char c) { return std::isxdigit(c) != 0; })) {
      address = static_cast<std::uint32_t>(std::stoul(row.substr(0, 4), nullptr, 16));
    }
    if (pending && address) return address;
    std::string_view text = row.size() > 19 ? std::string_view(row).substr(19) : "";
    text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
    if (text.substr(0, label.size()) == label) {
      std::string_view after = text.substr(label.size());
      after.remove_prefix(std::min(after.find_first_not_of(" \t"), after.size()));
      if (!after.empty() && after.front() == ':') {
        if (address) return address;
        pending = true;
      }
    }
  }
  return std::nullopt;
}

/// What to do with one simulator session: patches before the run, where to stop (at the
/// stop_hits-th arrival at stop_address) and which expressions to read there.
struct SimulatorRun {
  std::uint32_t stop_address = 0;
  int stop_hits = 1;
  std::vector<std::string> setup;
  std::vector<std::string> queries;
  bool capture_serial = false;
};

struct SimulatorStop {
  std::vector<long long> values;       ///< One per query, in order.
  unsigned long long clock_ticks = 0;  ///< Oscillator periods simulated.
  std::string serial;                  ///< What the program sent through its serial port.
};

/// The example programs, assembled in a directory of the test's own.
class ExampleProgramsTest : public ProgramDirectoryTest {
 protected:
  static fs::path example(std::string_view name) {
    return fs::path(TARVIK_SOURCE_DIR) / "examples" / name;
  }
  static fs::path test_program(std::string_view name) {
    return fs::path(TARVIK_SOURCE_DIR) / "tests" / "programs" / name;
  }

  /// Assembles `source` to Intel HEX in the test directory; any diagnostic is a failure.
  /// Returns the listing, and leaves the object for the simulator as program.hex.
  std::optional<std::string> assemble(const fs::path& source) {
    const ProcessResult run = assemble_copy(source);
    const fs::path stem = dir_ / source.stem();
    if (run.status != 0 || !run.err.empty() || !fs::exists(stem.string() + ".obj")) {
      ADD_FAILURE() << "tarvik " << source.filename() << " exited with " << run.status
                    << (run.timed_out ? " (timed out)" : "") << ", stderr:\n"
                    << run.err;
      return std::nullopt;
    }
    fs::copy_file(stem.string() + ".obj", dir_ / "program.hex",
                  fs::copy_options::overwrite_existing);
    return read_file(stem.string() + ".lst");
  }

  /// The address of `label` in `listing`, or a failure.
  static std::uint32_t address_of(const std::string& listing, std::string_view label) {
    const std::optional<std::uint32_t> address = label_address(listing, label);
    if (!address) ADD_FAILURE() << "label " << label << " not found in the listing";
    return address.value_or(0);
  }
};

/// Runs what ExampleProgramsTest assembles in s51.
class SimulatorTest : public ExampleProgramsTest {
 protected:
  void SetUp() override {
    find_s51();
    if (s51_.empty()) return;
    ExampleProgramsTest::SetUp();
  }

  /// Loads program.hex into s51, runs it to the stop address and reads the queries there.
  /// The commands go in a start-up file, which s51 runs in order and echoes line by line.
  std::optional<SimulatorStop> simulate(const SimulatorRun& run) {
    std::ostringstream commands;
    commands << "load \"program.hex\"\n";
    for (const std::string& command : run.setup) commands << command << '\n';
    commands << "break " << hex_text(run.stop_address) << ' ' << run.stop_hits << '\n'
             << "step " << simulator_step_limit << '\n'
             << "expr " << marker_value << '\n'
             << "expr PC\n";
    for (const std::string& query : run.queries) commands << "expr " << query << '\n';
    commands << "quit\n";
    write_file(dir_ / "session.cmd", commands.str());

    std::vector<std::string> argv = {s51_.string(), "-q", "-b", "-C", "session.cmd"};
    const fs::path serial_path = dir_ / "serial.out";
    if (run.capture_serial) {
      argv.push_back("-S");
      argv.push_back("out=" + serial_path.string());
    }
    const ProcessResult session = run_process(argv, dir_, "");
    if (session.status != 0) {
      ADD_FAILURE() << "s51 exited with " << session.status
                    << (session.timed_out ? " (timed out)" : "") << ":\n"
                    << session.out << session.err;
      return std::nullopt;
    }

    // The answers follow the marker, each after the echo of its command: the PC first, then
    // the queries.
    std::istringstream lines(session.out);
    std::string line;
    bool after_marker = false;
    std::vector<long long> answers;
    SimulatorStop stop;
    while (std::getline(lines, line)) {
      if (!after_marker) {
        const std::size_t ticks = line.find("Simulated ");
        if (ticks != std::string::npos) {
          stop.clock_ticks = std::stoull(line.substr(ticks + 10));
        }
        after_marker = line == std::to_string(marker_value);
        continue;
      }
      if (line.rfind("expr ", 0) == 0 || line == "quit") continue;
      std::size_t used = 0;
      long long value = 0;
      try {
        value = std::stoll(line, &used, 0);
      } catch (const std::exception&) {
        used = 0;
      }
      if (used == 0 || used != line.size()) {
        ADD_FAILURE() << "s51 did not answer a query with a number: \"" << line << "\"\n"
                      << session.out;
        return std::nullopt;
      }
      answers.push_back(value);
    }
    if (answers.size() != run.queries.size() + 1) {
      ADD_FAILURE() << "expected " << run.queries.size() + 1 << " answers from s51, got "
                    << answers.size() << ":\n"
                    << session.out;
      return std::nullopt;
    }
    if (answers.front() != static_cast<long long>(run.stop_address)) {
      ADD_FAILURE() << "the program did not reach " << hex_text(run.stop_address) << " within "
                    << simulator_step_limit << " instructions; it stopped at "
                    << hex_text(static_cast<std::uint32_t>(answers.front())) << ":\n"
                    << session.out;
      return std::nullopt;
    }
    stop.values.assign(answers.begin() + 1, answers.end());
    if (run.capture_serial) stop.serial = read_file(serial_path);
    return stop;
  }
};

/// CRC-8 with the polynomial 07h, starting value 0, computed bit by bit.
std::uint8_t crc8(std::string_view bytes) {
  std::uint8_t crc = 0;
  for (const char c : bytes) {
    crc = static_cast<std::uint8_t>(crc ^ static_cast<std::uint8_t>(c));
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint8_t>((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
    }
  }
  return crc;
}

/// Five decimal digits of n packed two to a byte, most significant byte first.
std::array<long long, 3> packed_bcd(unsigned n) {
  const auto digit = [n](unsigned place) { return static_cast<long long>((n / place) % 10); };
  return {digit(10000), digit(1000) * 16 + digit(100), digit(10) * 16 + digit(1)};
}

// examples/shared/blink.asm is the same program on the 12 MHz side of board.inc's .if, which
// gives it the delay count of that crystal.
TEST_F(SimulatorTest, BlinkTogglesTheLedEveryHalfSecond) {
  for (const char* const program : {"blink.asm", "shared/blink.asm"}) {
    SCOPED_TRACE(program);
    const std::optional<std::string> listing = assemble(example(program));
    ASSERT_TRUE(listing);
    // The loop's first instruction toggles the LED; stop at its first and third arrivals.
    std::array<unsigned long long, 2> ticks{};
    for (const int arrival : {1, 3}) {
      SCOPED_TRACE("arrival " + std::to_string(arrival) + " at the loop");
      SimulatorRun run;
      run.stop_address = address_of(*listing, "loop");
      run.stop_hits = arrival;
      run.queries = {sfr(sfr_p1)};
      const std::optional<SimulatorStop> stop = simulate(run);
      ASSERT_TRUE(stop);
      EXPECT_EQ(stop->values[0] & 1, (arrival - 1) % 2 == 0 ? 1 : 0);
      ticks[arrival == 1 ? 0 : 1] = stop->clock_ticks;
    }
    // Two half seconds of a 12 MHz crystal between the first and the third toggle, within 2%.
    const double between = static_cast<double>(ticks[1] - ticks[0]);
    EXPECT_NEAR(between, 2 * 0.5 * 12e6, 0.02 * 12e6);
  }
}

// The two programs of examples/shared share board.inc, whose .if gives each the constants of
// its own crystal: hello.asm those of 11.0592 MHz.
TEST_F(SimulatorTest, SharedBoardHelloSendsAtNinetySixHundredBaudAndLightsTheLed) {
  const std::optional<std::string> listing = assemble(example("shared/hello.asm"));
  ASSERT_TRUE(listing);
  SimulatorRun run;
  run.stop_address = address_of(*listing, "done");
  run.queries = {sfr(sfr_th1), sfr(sfr_p1)};
  run.capture_serial = true;
  const std::optional<SimulatorStop> stop = simulate(run);
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->serial, "Hello, world!\r\n");
  // The 11.0592 MHz side of the .if, without the doubled rate: 9600 baud.
  EXPECT_EQ(stop->values[0], 256 - 11059200 / (12 * 32 * 9600));
  EXPECT_EQ(stop->values[1] & 1, 0) << "the LED is lit";
}

TEST_F(SimulatorTest, SerialHelloSendsItsGreetingThroughTheUart) {
  const std::optional<std::string> listing = assemble(example("serial_hello.asm"));
  ASSERT_TRUE(listing);
  SimulatorRun run;
  run.stop_address = address_of(*listing, "done");
  run.queries = {sfr(sfr_scon), sfr(sfr_tmod), sfr(sfr_th1)};
  run.capture_serial = true;
  const std::optional<SimulatorStop> stop = simulate(run);
  ASSERT_TRUE(stop);

  EXPECT_EQ(stop->serial, "Hello, world!\r\n");
  EXPECT_EQ(stop->values[0] & 0xF0, 0x50) << "serial mode 1 with the receiver enabled";
  EXPECT_EQ(stop->values[1] & 0xF0, 0x20) << "timer 1 in mode 2";
  // s51 shifts characters out faster than a real UART would, so the rate is proved by the
  // timer setting rather than by the elapsed time: fosc / (12 * 32 * (256 - TH1)) = 9600
  // baud with an 11.0592 MHz crystal.
  EXPECT_EQ(stop->values[2], 256 - 11059200 / (12 * 32 * 9600));
}

TEST_F(SimulatorTest, LookupTableComputesTheCrcOfItsMessage) {
  const std::optional<std::string> listing = assemble(example("lookup_table.asm"));
  ASSERT_TRUE(listing);
  const std::uint32_t table = address_of(*listing, "crc_table");
  SimulatorRun run;
  run.stop_address = address_of(*listing, "done");
  run.queries = {iram(0x30), iram(7)};
  for (std::uint32_t i = 0; i < 256; ++i) run.queries.push_back(rom(table + i));
  const std::optional<SimulatorStop> stop = simulate(run);
  ASSERT_TRUE(stop);

  const long long expected = crc8("123456789");
  EXPECT_EQ(stop->values[0], expected) << "crc_result";
  EXPECT_EQ(stop->values[1], expected) << "R7";
  for (unsigned i = 0; i < 256; ++i) {
    const char byte = static_cast<char>(i);
    EXPECT_EQ(stop->values[2 + i], crc8(std::string_view(&byte, 1))) << "crc_table[" << i << "]";
  }
}

TEST_F(SimulatorTest, TimerInterruptTogglesTheLedEveryHundredTicks) {
  const std::optional<std::string> listing = assemble(example("timer_interrupt.asm"));
  ASSERT_TRUE(listing);
  constexpr long long ticks_per_toggle = 100;
  constexpr long long cycles_per_tick = 11059200 / 12 / 1000;
  // The routine reaches the toggle at 100, 200, 300 ms; the third crosses 256 ticks, so the
  // counter's high byte must have taken the carry.
  for (const int arrival : {1, 2, 3}) {
    SCOPED_TRACE("arrival " + std::to_string(arrival) + " at the toggle");
    SimulatorRun run;
    run.stop_address = address_of(*listing, "toggle");
    run.stop_hits = arrival;
    run.queries = {iram(0x30), iram(0x31), sfr(sfr_p1), sfr(sfr_tmod), sfr(sfr_ie)};
    const std::optional<SimulatorStop> stop = simulate(run);
    ASSERT_TRUE(stop);

    const long long ms = arrival * ticks_per_toggle;
    EXPECT_EQ(stop->values[0] + 256 * stop->values[1], ms);
    // P1.0 starts high after reset; it has been toggled once per earlier arrival.
    EXPECT_EQ(stop->values[2] & 1, (arrival - 1) % 2 == 0 ? 1 : 0);
    EXPECT_EQ(stop->values[3] & 0x0F, 0x01) << "timer 0 in mode 1";
    EXPECT_EQ(stop->values[4], 0x82) << "EA and ET0 set";
    // A tick lasts the reload's 921 machine cycles plus the cycles from the overflow to the
    // reload, which the timer counts and the reload overwrites: at most 16 (the instruction
    // under way, the interrupt's call, the jump from the vector, two pushes, two moves).
    // The simulator counts oscillator periods, twelve to a machine cycle.
    const auto at_least = static_cast<unsigned long long>(ms * cycles_per_tick * 12);
    const auto at_most = static_cast<unsigned long long>(ms * (cycles_per_tick + 16) * 12);
    EXPECT_GE(stop->clock_ticks, at_least);
    EXPECT_LE(stop->clock_ticks, at_most);
  }
}

TEST_F(SimulatorTest, MathLibraryMultipliesAndConvertsToDecimal) {
  const std::optional<std::string> listing = assemble(example("math_library.asm"));
  ASSERT_TRUE(listing);
  const std::uint32_t operands = address_of(*listing, "operands");
  const std::uint32_t done = address_of(*listing, "done");
  struct Case {
    unsigned multiplicand, multiplier, number;
  };
  // Each run replaces the operand table in code memory before the program starts. Between
  // them the products take every carry from one partial product into the next byte, and
  // the numbers every decimal carry.
  const Case cases[] = {{1234, 5678, 54321},     {0xFFFF, 0xFFFF, 65535}, {0xFEFF, 0x01FF, 9999},
                        {0xFF00, 0xFEFF, 10000}, {0, 0xFFFF, 0},          {0x1234, 0xABCD, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.multiplicand) + " * " + std::to_string(c.multiplier) +
                 ", decimal " + std::to_string(c.number));
    std::ostringstream patch;
    patch << "set mem rom " << hex_text(operands);
    for (const unsigned word : {c.multiplicand, c.multiplier, c.number}) {
      patch << ' ' << hex_text(word >> 8) << ' ' << hex_text(word & 0xFF);
    }
    SimulatorRun run;
    run.stop_address = done;
    run.setup = {patch.str()};
    for (std::uint32_t address = 0x30; address <= 0x36; ++address) {
      run.queries.push_back(iram(address));
    }
    const std::optional<SimulatorStop> stop = simulate(run);
    ASSERT_TRUE(stop);

    const std::uint32_t product = c.multiplicand * c.multiplier;
    for (int byte = 0; byte < 4; ++byte) {
      EXPECT_EQ(stop->values[byte], (product >> (24 - 8 * byte)) & 0xFF) << "product byte " << byte;
    }
    const std::array<long long, 3> bcd = packed_bcd(c.number);
    for (int byte = 0; byte < 3; ++byte) {
      EXPECT_EQ(stop->values[4 + byte], bcd[byte]) << "decimal byte " << byte;
    }
  }
}

TEST_F(SimulatorTest, InstructionTourComputesWhatEachInstructionMust) {
  const std::optional<std::string> listing = assemble(test_program("instruction_tour.asm"));
  ASSERT_TRUE(listing);
  const auto bit = [](int n) { return 1 << n; };
  const auto bcd_add = [](int a, int b) {  // two packed BCD bytes added, as DA A leaves them
    const int sum = (a / 16 * 10 + a % 16) + (b / 16 * 10 + b % 16);
    return (sum / 10 % 10) * 16 + sum % 10;
  };
  const std::array<std::uint8_t, 4> pc_table = {0x11, 0x22, 0x33, 0x44};
  struct Expectation {
    std::uint32_t address;
    long long value;
    const char* what;
  };
  const Expectation expectations[] = {
      {0x40, 0x5A, "MOV direct,direct copies the second operand into the first"},
      {0x60, 0x5A, "MOV direct,direct leaves its source alone"},
      {0x41, bit(7) | bit(5) | bit(0), "SETB, CLR, CPL of RAM bits"},
      {0x42, bit(0) | bit(1) | bit(2), "carry logic and MOV bit,C"},
      {0x43, 0x10 + 2, "JMP @A+DPTR into a jump table"},
      {0x44, 10 * 11 / 2, "DJNZ loop"},
      {0x45, 7, "CJNE loop"},
      {0x46, (0x47 * 0x3B) >> 8, "MUL AB, high byte"},
      {0x47, (0x47 * 0x3B) & 0xFF, "MUL AB, low byte"},
      {0x48, 200 / 7, "DIV AB, quotient"},
      {0x49, 200 % 7, "DIV AB, remainder"},
      {0x4A, bcd_add(0x38, 0x49), "ADD then DA A"},
      {0x4B, ((0x1E << 4) | (0x1E >> 4)) & 0xFF, "SWAP A"},
      {0x4C, 0x50 - 0x20 - 1, "SUBB with a borrow"},
      {0x4D, ((0x81 << 1) | (0x81 >> 7)) & 0xFF, "RL A"},
      {0x4E, 0x33, "PUSH then POP"},
      {0x4F, 2, "LCALL and ACALL of a routine"},
      {0x51, 0xA5, "MOVX through DPTR"},
      {0x57, 0x12, "XCH A,direct"},
      {0x58, (0x9C & 0xF0) | (0x34 & 0x0F), "XCHD, memory side"},
      {0x59, (0x34 & 0xF0) | (0x9C & 0x0F), "XCHD, accumulator side"},
      {0x5A, pc_table[2], "MOVC A,@A+PC"},
      {0x55, 0x7F, "every conditional branch taken or not as it must be"},
      {0x56, 0x05 & ~1, "JBC clears the bit it jumps on"},
      {0x53, 0, "SJMP +127 lands exactly"},
      {0x54, 0, "SJMP -128 lands exactly"},
  };
  SimulatorRun run;
  run.stop_address = address_of(*listing, "done");
  for (const Expectation& e : expectations) run.queries.push_back(iram(e.address));
  const std::optional<SimulatorStop> stop = simulate(run);
  ASSERT_TRUE(stop);
  for (std::size_t i = 0; i < std::size(expectations); ++i) {
    EXPECT_EQ(stop->values[i], expectations[i].value)
        << hex_text(expectations[i].address) << ": " << expectations[i].what;
  }
}

// Every program under examples/ is assembled without a single diagnostic, and each has a
// simulator test above (the list below names them): a new example needs one as well. This
// test needs no simulator.
TEST_F(ExampleProgramsTest, EveryExampleAssemblesCleanlyAndIsRunInTheSimulator) {
  const std::set<std::string> run_above = {
      "serial_hello.asm", "lookup_table.asm", "timer_interrupt.asm", "math_library.asm",
      "blink.asm",        "shared/blink.asm", "shared/hello.asm"};
  std::set<std::string> found;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(example(""))) {
    if (entry.path().extension() != ".asm") continue;
    const std::string name = fs::relative(entry.path(), example("")).string();
    found.insert(name);
    SCOPED_TRACE(name);
    const std::optional<std::string> listing = assemble(entry.path());
    ASSERT_TRUE(listing);
    EXPECT_FALSE(listing->empty());
  }
  EXPECT_EQ(found, run_above);
}

}  // namespace
