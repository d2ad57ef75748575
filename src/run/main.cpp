// tarvik-run: runs an object that TARVIK wrote in the simulator, until a limit, a breakpoint
// or a number of serial characters, and reports the serial output and the final state.

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "simulate/disassembler.h"
#include "simulate/program_files.h"
#include "simulate/simulator.h"

namespace tarvik {
namespace {

/// Exit statuses: why the run stopped.
enum ExitStatus : int {
  exit_halted = 0,            ///< a jump to itself that no interrupt can leave
  exit_usage = 1,             ///< a bad command line or a file that cannot be read
  exit_limit = 2,             ///< the cycle or time limit
  exit_breakpoint = 3,        ///< a breakpoint
  exit_serial_count = 4,      ///< the number of serial characters
  exit_undefined_opcode = 5,  ///< the undefined opcode A5
  exit_power_down = 6,        ///< power-down mode, which only a reset leaves
};

// Printed to the error stream after parse_options() has refused the command line. The defaults and
// exit statuses given here are plain text, repeated from Options, run() and ExitStatus, so a
// change there needs the same change here.
constexpr std::string_view usage_text =
    "usage: tarvik-run [options] OBJECT\n"
    "Runs an Intel HEX object in a simulated 8051 or 8052 and reports the serial output and\n"
    "the final state.\n"
    "  --cpu 8051|8052       the chip (default 8052)\n"
    "  --crystal FREQ        crystal frequency in Hz, k or M allowed (default 11.0592M)\n"
    "  --cycles N            stop after N machine cycles\n"
    "  --time T              stop after T of simulated time: 2s, 150ms, 400us (default 10s)\n"
    "  --break WHERE         stop when PC reaches WHERE, a label or an address (0x4B, 4Bh);\n"
    "                        may be given more than once\n"
    "  --hits N              stop at the Nth arrival at a breakpoint (default 1)\n"
    "  --serial-chars N      stop when the program has sent N serial characters\n"
    "  --input TEXT          serial input; \\n, \\r, \\t, \\\\ and \\xHH are escapes\n"
    "  --input-file FILE     serial input from a file\n"
    "  --pin PORT.BIT=LEVEL  drive a pin from outside, e.g. --pin P3.2=0\n"
    "  --symbols FILE        symbol file (default: OBJECT's .sym when it exists)\n"
    "  --listing FILE        listing (default: OBJECT's .lst when it exists)\n"
    "  --trace               one line per instruction: address, bytes, instruction,\n"
    "                        what changed, cycles\n"
    "  --json                the final state as JSON\n"
    "Exit status: 0 halted (a jump to itself that no interrupt can leave), 1 usage or file\n"
    "error, 2 cycle or time limit, 3 breakpoint, 4 serial character count, 5 undefined\n"
    "opcode A5, 6 power-down.\n";

// The command line as parse_options() leaves it. An optional member tells "not given" from a given
// value, and run() needs the difference: the default time limit depends on whether a cycle limit
// was given, and a missing symbol or listing file is an error only when it was named.
struct Options {
  std::string object;
  Derivative cpu = Derivative::i8052;
  // In Hz. One machine cycle takes 12 clocks, so the default gives 11059200 / 12 = 921600 machine
  // cycles a second.
  double crystal_hz = 11059200.0;
  std::optional<std::uint64_t> cycle_limit;
  std::optional<double> time_limit;
  // Kept as text, because a label can be resolved only after the symbol file has been read, which
  // run() does later.
  std::vector<std::string> breaks;
  std::optional<std::size_t> serial_chars;
  // Counts arrivals at all breakpoints together, not for each address. It is never 0:
  // parse_options() refuses that, and a count that starts at 1 would not meet it.
  std::uint64_t hits = 1;
  // --input and --input-file both append here, so several of them are joined in command-line
  // order.
  std::string input;
  std::vector<std::array<unsigned, 3>> pins;  // port, bit, level
  std::optional<std::string> symbols_path;
  std::optional<std::string> listing_path;
  bool trace = false;
  bool json = false;
};

// Returns nothing only when the file cannot be opened. Binary mode keeps the bytes as they are,
// which matters for serial input, where line ends must not be translated.
std::optional<std::string> read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  // For an empty file this inserts nothing and sets the fail state of `text`, but str() still
  // returns an empty string, so an empty file is not mistaken for an unreadable one.
  text << in.rdbuf();
  return text.str();
}

// Takes decimal digits alone: no sign, no blanks, no unit. On failure `value` may already hold 0
// or the digits read so far, so callers must go by the result.
bool parse_unsigned(std::string_view text, std::uint64_t& value) {
  if (text.empty()) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    // Tested before the multiplication, with room for the largest digit, so that the next line
    // cannot wrap. The largest number that passes is 18446744073709551609, slightly below
    // UINT64_MAX.
    if (value > (UINT64_MAX - 9) / 10) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}

/// A number with a unit suffix: "11.0592M", "150ms". `units` pairs suffixes with factors.
std::optional<double> parse_scaled(
    std::string_view text, std::initializer_list<std::pair<std::string_view, double>> units) {
  double factor = 1.0;
  // The first suffix that matches wins, so a longer one must stand before its own ending: with "s"
  // ahead of "ms", "150ms" would leave "150m", which is no number. The size test keeps at least
  // one character for the number.
  for (const auto& [suffix, scale] : units) {
    if (text.size() > suffix.size() && text.substr(text.size() - suffix.size()) == suffix) {
      factor = scale;
      text.remove_suffix(suffix.size());
      break;
    }
  }
  // strtod() needs a terminated string, which a view into the argument does not promise once the
  // suffix is cut off.
  const std::string number(text);
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(number.c_str(), &end);
  // The whole text must have been used, so "12x" fails. Range errors, infinities, NaN, zero and
  // negative numbers are refused as well; callers can rely on a positive number before scaling.
  if (number.empty() || end != number.c_str() + number.size() || errno != 0 ||
      !std::isfinite(value) || value <= 0) {
    return std::nullopt;
  }
  return value * factor;
}

// Needs a "0x" prefix or an "h" suffix; a bare number is refused, so that run() can go on to look
// it up as a label. "0x4B" and "4Bh" both give 75.
std::optional<std::uint32_t> parse_address(std::string_view text) {
  std::string_view digits = text;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
  } else if (digits.size() > 1 && (digits.back() == 'h' || digits.back() == 'H')) {
    digits.remove_suffix(1);
  } else {
    return std::nullopt;
  }
  // Four digits at most, leading zeros included, keep the result within 0xFFFF. run() uses it as
  // an index into a table of 0x10000 entries without another check.
  if (digits.empty() || digits.size() > 4) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : digits) {
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (d < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(d);
  }
  return value;
}

// Turns the escapes of --input into bytes. An unknown escape, a backslash at the end or a \x
// without two hexadecimal digits gives nothing instead of a partial text.
std::optional<std::string> unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(text[i]);
      continue;
    }
    // Steps onto the character after the backslash; reaching the end here means the backslash was
    // the last character.
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case '\\':
        out.push_back('\\');
        break;
      case 'x': {
        // substr() may return fewer than two characters at the end of the text, hence the size
        // test below. `i + 1` is at most the size of the text, so substr() does not throw.
        const std::string_view digits = text.substr(i + 1, 2);
        const std::optional<std::uint32_t> value =
            digits.size() == 2 ? parse_address("0x" + std::string(digits)) : std::nullopt;
        if (!value) return std::nullopt;
        out.push_back(static_cast<char>(*value));
        // Skips the two digits; the loop's own step then passes the second one. In "\x41B" `i`
        // goes from the 'x' at 1 to 3, and the loop goes on with the 'B' at 4.
        i += 2;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

/// Reads the command line into `options`; an empty text, or what is wrong.
std::string parse_options(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Takes the next argument and moves the loop's index past it, so it is not read as an option
    // or object afterwards. It may begin with '-': after --break, even "--trace" is taken as the
    // value.
    const auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++i]);
    };
    if (arg == "--trace") {
      options.trace = true;
      continue;
    }
    if (arg == "--json") {
      options.json = true;
      continue;
    }
    if (arg.empty() || arg[0] != '-') {
      if (!options.object.empty()) return "more than one object named";
      options.object = std::string(arg);
      continue;
    }
    // From here on an argument is an option with a value. The flags and the object name must be
    // dealt with above, or this call would swallow the argument after them. An unknown option at
    // the end of the line is therefore reported as lacking a value.
    const std::optional<std::string_view> v = value();
    if (!v) return std::string(arg) + " needs a value";
    if (arg == "--cpu") {
      if (*v == "8051") {
        options.cpu = Derivative::i8051;
      } else if (*v == "8052") {
        options.cpu = Derivative::i8052;
      } else {
        return "--cpu takes 8051 or 8052";
      }
    } else if (arg == "--crystal") {
      const std::optional<double> hz = parse_scaled(*v, {{"M", 1e6}, {"k", 1e3}});
      // 12 Hz is one machine cycle a second, the slowest clock accepted.
      if (!hz || *hz < 12.0) return "--crystal takes a frequency such as 12M or 11059200";
      options.crystal_hz = *hz;
    } else if (arg == "--cycles") {
      std::uint64_t n = 0;
      if (!parse_unsigned(*v, n)) return "--cycles takes a number of machine cycles";
      options.cycle_limit = n;
    } else if (arg == "--time") {
      const std::optional<double> seconds =
          parse_scaled(*v, {{"ms", 1e-3}, {"us", 1e-6}, {"s", 1.0}});
      if (!seconds) return "--time takes a duration such as 2s, 150ms or 400us";
      options.time_limit = *seconds;
    } else if (arg == "--break") {
      options.breaks.emplace_back(*v);
    } else if (arg == "--hits") {
      if (!parse_unsigned(*v, options.hits) || options.hits == 0) {
        return "--hits takes a positive number";
      }
    } else if (arg == "--serial-chars") {
      std::uint64_t n = 0;
      if (!parse_unsigned(*v, n) || n == 0) return "--serial-chars takes a positive number";
      options.serial_chars = static_cast<std::size_t>(n);
    } else if (arg == "--input") {
      const std::optional<std::string> text = unescape(*v);
      if (!text) return "--input has a bad escape";
      options.input += *text;
    } else if (arg == "--input-file") {
      const std::optional<std::string> text = read_whole_file(std::string(*v));
      if (!text) return "cannot read " + std::string(*v);
      options.input += *text;
    } else if (arg == "--pin") {
      // PORT.BIT=LEVEL, e.g. P3.2=0
      if (v->size() != 6 || ((*v)[0] != 'P' && (*v)[0] != 'p') || (*v)[1] < '0' || (*v)[1] > '3' ||
          (*v)[2] != '.' || (*v)[3] < '0' || (*v)[3] > '7' || (*v)[4] != '=' ||
          ((*v)[5] != '0' && (*v)[5] != '1')) {
        return "--pin takes PORT.BIT=LEVEL, such as P3.2=0";
      }
      // The checks above leave single digits in range, so the subtraction gives port 0 to 3, bit 0
      // to 7 and level 0 or 1: "P3.2=0" becomes {3, 2, 0}.
      options.pins.push_back({static_cast<unsigned>((*v)[1] - '0'),
                              static_cast<unsigned>((*v)[3] - '0'),
                              static_cast<unsigned>((*v)[5] - '0')});
    } else if (arg == "--symbols") {
      options.symbols_path = std::string(*v);
    } else if (arg == "--listing") {
      options.listing_path = std::string(*v);
    } else {
      return "unknown option " + std::string(arg);
    }
  }
  if (options.object.empty()) return "no object named";
  return {};
}

// Shows the low eight bits alone; hex4() relies on this when it passes a wider value for its low
// half.
std::string hex2(unsigned value) {
  static constexpr char digits[] = "0123456789ABCDEF";
  return {digits[(value >> 4) & 0xFu], digits[value & 0xFu]};
}
std::string hex4(unsigned value) {
  return hex2(value >> 8) + hex2(value);
}

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (u < 0x20 || u >= 0x7F) {
      out += "\\u00" + hex2(u);
    } else {
      out.push_back(c);
    }
  }
  return out + "\"";
}

/// The registers a trace line compares before and after an instruction.
struct Snapshot {
  std::array<std::uint8_t, 256> iram{};
  // Indexed by SFR address less 0x80.
  std::array<std::uint8_t, 128> sfr{};
  std::uint8_t bank = 0;

  explicit Snapshot(const Simulator& sim) {
    for (unsigned i = 0; i < 256; ++i) iram[i] = sim.iram(static_cast<std::uint8_t>(i));
    for (unsigned i = 0; i < 128; ++i) sfr[i] = sim.read_sfr(static_cast<std::uint8_t>(0x80 + i));
    // Bits 3 and 4 of PSW select the register bank. Left in place they are also the internal RAM
    // address of its R0: bank 2 gives 0x10.
    bank = static_cast<std::uint8_t>(sim.psw() & 0x18u);
  }
};

// Lists what differs, parted by blanks: first the registers of the bank now selected, then other
// internal RAM, then the SFRs. Empty when nothing changed.
std::string changes(const Snapshot& before, const Snapshot& after) {
  std::string out;
  const auto add = [&out](const std::string& item) {
    if (!out.empty()) out.push_back(' ');
    out += item;
  };
  for (unsigned n = 0; n < 8; ++n) {
    const unsigned address = after.bank | n;
    // After a bank switch all eight registers are listed, even if no RAM byte changed, because the
    // names R0 to R7 now stand for other addresses. Switching from bank 0 to bank 1 shows the
    // contents of 08 to 0F.
    if (before.iram[address] != after.iram[address] || before.bank != after.bank) {
      add("R" + std::to_string(n) + "=" + hex2(after.iram[address]));
    }
  }
  for (unsigned address = 0; address < 256; ++address) {
    // The selected bank was reported above under its register names. Bytes of the other banks
    // still appear here by address.
    if ((address & ~7u) == after.bank) continue;
    if (before.iram[address] != after.iram[address]) {
      add("[" + hex2(address) + "]=" + hex2(after.iram[address]));
    }
  }
  for (const sfr::SfrName& name : sfr::sfr_names) {
    const unsigned i = name.address - 0x80u;
    // DPH is reported together with DPL as DPTR, so that a 16-bit change makes one item. The `i +
    // 1` below relies on DPH standing directly after DPL.
    if (name.address == sfr::DPH) continue;
    if (name.address == sfr::DPL) {
      if (before.sfr[i] != after.sfr[i] || before.sfr[i + 1] != after.sfr[i + 1]) {
        add("DPTR=" + hex2(after.sfr[i + 1]) + hex2(after.sfr[i]));
      }
      continue;
    }
    if (before.sfr[i] != after.sfr[i]) {
      add(std::string(name.address == sfr::ACC ? "A" : name.name) + "=" + hex2(after.sfr[i]));
    }
  }
  return out;
}

// Prints the line for a step that has already been made: `pc` and `before` are from before it,
// `sim` is from after it. A MOV A,#05h at 0000 starts with "0000  74 05" and ends with "A=05  (1)"
// if A held another value.
void trace_step(const Simulator& sim, std::uint16_t pc, StepEvent event, const Snapshot& before,
                const std::vector<std::string>& source_lines) {
  std::string line = hex4(pc) + "  ";
  std::string what;
  if (event == StepEvent::interrupt) {
    // An interrupt has no instruction bytes; the blanks stand in for that column. The simulator's
    // PC is by now the vector, while `pc` is where the program was interrupted.
    line += std::string(10, ' ');
    what = "interrupt, vector " + hex4(sim.pc());
  } else {
    const Disassembly d = disassemble(sim.code(), pc);
    std::string bytes;
    for (unsigned i = 0; i < d.length; ++i) {
      // The cast lets an instruction that starts at the top of code memory continue at address 0.
      bytes += hex2(sim.code()[static_cast<std::uint16_t>(pc + i)]) + " ";
    }
    // An 8051 instruction has at most three bytes, so `bytes` holds at most nine characters and
    // the subtraction cannot wrap.
    line += bytes + std::string(10 - bytes.size(), ' ');
    // The listing's source line is preferred to the disassembly. `source_lines` is either empty or
    // must have an entry for any 16-bit address, as it is indexed by `pc` without a bounds check.
    what = !source_lines.empty() && !source_lines[pc].empty() ? source_lines[pc] : d.text;
  }
  // Longer texts are not cut; they push the rest of the line to the right.
  if (what.size() < 28) what += std::string(28 - what.size(), ' ');
  const std::string changed = changes(before, Snapshot(sim));
  line += what + "  " + changed + (changed.empty() ? "" : "  ") + "(" +
          std::to_string(sim.last_cycles()) + ")\n";
  std::cout << line;
}

// The fixed words for "stop" in the JSON report. exit_usage does not come here from run(), which
// returns it before anything is simulated.
std::string stop_text(ExitStatus status) {
  switch (status) {
    case exit_halted:
      return "halted";
    case exit_limit:
      return "limit";
    case exit_breakpoint:
      return "breakpoint";
    case exit_serial_count:
      return "serial_count";
    case exit_undefined_opcode:
      return "undefined_opcode";
    case exit_power_down:
      return "power_down";
    case exit_usage:
      break;
  }
  return "error";
}

// `names` must have an entry for all 0x10000 addresses, since it is indexed by PC directly.
void report_text(const Simulator& sim, ExitStatus status, const Options& options,
                 const std::vector<std::string>& names) {
  const std::string& serial = sim.serial_output();
  std::cout << serial;
  // Ends an unfinished last line of the serial output, so that the "-- stopped" line starts in the
  // first column.
  if (!serial.empty() && serial.back() != '\n') std::cout << '\n';
  std::ostringstream time;
  // Six significant digits, not six decimals: 1234.5678 ms is shown as 1234.57. A stream of its
  // own keeps the setting away from std::cout.
  time.precision(6);
  time << sim.seconds() * 1e3;
  std::cout << "-- stopped: ";
  switch (status) {
    case exit_halted:
      std::cout << "the program halted";
      break;
    case exit_limit:
      std::cout << "the cycle or time limit";
      break;
    case exit_breakpoint:
      std::cout << "breakpoint";
      break;
    case exit_serial_count:
      std::cout << "serial character count";
      break;
    case exit_undefined_opcode:
      std::cout << "undefined opcode A5";
      break;
    case exit_power_down:
      std::cout << "power-down";
      break;
    case exit_usage:
      break;
  }
  std::cout << " at " << hex4(sim.pc());
  if (!names[sim.pc()].empty()) std::cout << " (" << names[sim.pc()] << ")";
  std::cout << ", " << sim.cycles() << " machine cycles, " << time.str() << " ms at "
            << sim.crystal_hz() / 1e6 << " MHz\n";
  // Widened to unsigned, because a std::uint8_t would be streamed as a character. The flags are
  // picked out by bit: with PSW at 0x89, CY is 1, RS is 1 and P is 1.
  const unsigned psw = sim.psw();
  std::cout << "PC " << hex4(sim.pc()) << "  A " << hex2(sim.a()) << "  B "
            << hex2(sim.read_sfr(sfr::B)) << "  PSW " << hex2(psw) << " (CY=" << (psw >> 7)
            << " AC=" << ((psw >> 6) & 1) << " F0=" << ((psw >> 5) & 1)
            << " RS=" << ((psw >> 3) & 3) << " OV=" << ((psw >> 2) & 1) << " P=" << (psw & 1)
            << ")  SP " << hex2(sim.sp()) << "  DPTR " << hex4(sim.dptr()) << '\n';
  std::cout << "R0-R7";
  for (unsigned n = 0; n < 8; ++n) std::cout << ' ' << hex2(sim.r(n));
  std::cout << "\nPorts (pins)";
  for (unsigned port = 0; port < 4; ++port) {
    std::cout << "  P" << port << ' ' << hex2(sim.port_pins(port));
  }
  std::cout << "\nSFR ";
  for (const sfr::SfrName& name : sfr::sfr_names) {
    // Timer 2 exists in the 8052 but not in the 8051, so its registers are left out for the
    // latter.
    if (options.cpu == Derivative::i8051 && name.address >= sfr::T2CON &&
        name.address <= sfr::TH2) {
      continue;
    }
    std::cout << ' ' << name.name << '=' << hex2(sim.read_sfr(name.address));
  }
  std::cout << "\nInternal RAM\n";
  // The 8052 has 256 bytes of internal RAM, the 8051 has 128.
  const unsigned size = options.cpu == Derivative::i8052 ? 256 : 128;
  for (unsigned row = 0; row < size; row += 16) {
    std::cout << hex2(row) << ':';
    for (unsigned i = 0; i < 16; ++i)
      std::cout << ' ' << hex2(sim.iram(static_cast<std::uint8_t>(row + i)));
    std::cout << '\n';
  }
}

// Writes one JSON object on one line. Numbers are decimal, and the `unsigned{...}` around byte
// values is needed because a stream would write them as characters.
void report_json(const Simulator& sim, ExitStatus status, const Options& options) {
  std::ostringstream out;
  out << "{\"stop\":\"" << stop_text(status) << "\",\"pc\":" << sim.pc()
      << ",\"cycles\":" << sim.cycles() << ",\"seconds\":" << sim.seconds()
      << ",\"a\":" << unsigned{sim.a()} << ",\"b\":" << unsigned{sim.read_sfr(sfr::B)}
      << ",\"psw\":" << unsigned{sim.psw()} << ",\"sp\":" << unsigned{sim.sp()}
      << ",\"dptr\":" << sim.dptr() << ",\"r\":[";
  for (unsigned n = 0; n < 8; ++n) out << (n ? "," : "") << unsigned{sim.r(n)};
  out << "],\"pins\":[";
  for (unsigned port = 0; port < 4; ++port)
    out << (port ? "," : "") << unsigned{sim.port_pins(port)};
  out << "],\"sfr\":{";
  bool first = true;
  // Goes through the whole SFR table, without the chip test that the text report makes.
  for (const sfr::SfrName& name : sfr::sfr_names) {
    out << (first ? "" : ",") << '"' << name.name << "\":" << unsigned{sim.read_sfr(name.address)};
    first = false;
  }
  out << "},\"iram\":[";
  const unsigned size = options.cpu == Derivative::i8052 ? 256 : 128;
  for (unsigned i = 0; i < size; ++i) {
    out << (i ? "," : "") << unsigned{sim.iram(static_cast<std::uint8_t>(i))};
  }
  out << "],\"interrupts\":" << sim.interrupts_accepted()
      << ",\"serial_output\":" << json_string(sim.serial_output()) << "}\n";
  std::cout << out.str();
}

// Replaces the extension of the file name, or adds one where there is none. A dot counts only
// after the last slash: "out/prog.hex" gives "out/prog.sym", but "out.d/prog" gives
// "out.d/prog.sym" and not "out.sym".
std::string sibling(const std::string& path, std::string_view extension) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                               ? path.substr(0, dot)
                               : path;
  return stem + std::string(extension);
}

// Reads all inputs, sets up the simulator, runs it and reports. Any problem with options or files
// returns exit_usage before the first instruction; after that a report is written whatever the
// reason for stopping.
int run(int argc, char** argv) {
  Options options;
  const std::string problem = parse_options(argc, argv, options);
  if (!problem.empty()) {
    std::cerr << "tarvik-run: " << problem << '\n' << usage_text;
    return exit_usage;
  }
  const std::optional<std::string> object = read_whole_file(options.object);
  if (!object) {
    std::cerr << "tarvik-run: cannot read " << options.object << '\n';
    return exit_usage;
  }
  auto sim = std::make_unique<Simulator>(options.cpu);
  sim->set_crystal_hz(options.crystal_hz);
  const std::string load_error = load_intel_hex(*object, sim->code());
  if (!load_error.empty()) {
    std::cerr << "tarvik-run: " << options.object << ": " << load_error << '\n';
    return exit_usage;
  }

  // Names by address for breakpoints and reports: labels from the symbol file.
  std::vector<std::string> names(0x10000);
  std::vector<ProgramSymbol> symbols;
  const std::string symbols_path = options.symbols_path.value_or(sibling(options.object, ".sym"));
  // A symbol file found beside the object is a convenience, and its absence is passed over. One
  // named with --symbols must be readable. The listing below is treated in the same way.
  if (const std::optional<std::string> text = read_whole_file(symbols_path)) {
    symbols = read_symbol_file(*text);
  } else if (options.symbols_path) {
    std::cerr << "tarvik-run: cannot read " << symbols_path << '\n';
    return exit_usage;
  }
  for (const ProgramSymbol& symbol : symbols) {
    // Where several labels share an address, the first in `symbols` gives the name. The range test
    // keeps the index inside the table.
    if (symbol.kind == "label" && symbol.value <= 0xFFFF && names[symbol.value].empty()) {
      names[symbol.value] = symbol.name;
    }
  }
  std::vector<std::string> source_lines;
  const std::string listing_path = options.listing_path.value_or(sibling(options.object, ".lst"));
  if (const std::optional<std::string> text = read_whole_file(listing_path)) {
    source_lines = read_listing_lines(*text);
  } else if (options.listing_path) {
    std::cerr << "tarvik-run: cannot read " << listing_path << '\n';
    return exit_usage;
  }

  // One flag for each code address, so that testing the PC is a single lookup; run() of the
  // simulator gets the same table.
  std::vector<std::uint8_t> breakpoint(0x10000, 0);
  for (const std::string& where : options.breaks) {
    // An address is tried first, so a text that reads as one is not looked up as a label.
    std::optional<std::uint32_t> address = parse_address(where);
    if (!address) {
      // Labels are compared without regard to case. The sizes are compared first because
      // std::equal() with three iterators reads as many characters of the symbol as `where` has.
      // The search does not stop at a match, so the last matching label decides.
      for (const ProgramSymbol& symbol : symbols) {
        if (symbol.kind == "label" && symbol.name.size() == where.size() &&
            std::equal(where.begin(), where.end(), symbol.name.begin(), [](char x, char y) {
              return std::tolower(static_cast<unsigned char>(x)) ==
                     std::tolower(static_cast<unsigned char>(y));
            })) {
          address = symbol.value & 0xFFFFu;
        }
      }
    }
    if (!address) {
      std::cerr
          << "tarvik-run: --break " << where
          << ": no such label (a symbol file gives labels; write an address as 0x4B or 4Bh)\n";
      return exit_usage;
    }
    breakpoint[*address] = 1;
  }

  // Pins and serial input are set before the first step, so the program finds them from its first
  // instruction on.
  for (const auto& [port, bit, level] : options.pins) sim->drive_pin(port, bit, level != 0);
  sim->queue_serial_input(options.input);

  // The default of ten seconds applies only when neither limit was given: --cycles alone runs
  // without a time limit, shown here as 0. With both options the smaller limit holds.
  const double seconds = options.time_limit.value_or(options.cycle_limit ? 0.0 : 10.0);
  std::uint64_t limit = options.cycle_limit.value_or(UINT64_MAX);
  if (seconds > 0) {
    // Converts time to whole machine cycles of 12 clocks: ten seconds at 11059200 Hz are 9216000
    // cycles.
    const double cycles = std::floor(seconds * options.crystal_hz / 12.0);
    // Converting a double beyond the range of std::uint64_t is undefined, so huge values are
    // replaced by UINT64_MAX first; 1.8e19 lies just below 2^64.
    limit = std::min<std::uint64_t>(
        limit, cycles >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(cycles));
  }

  // Also means "still running": both loops go on while it stands, and it remains as the result
  // when the cycles are used up.
  ExitStatus status = exit_limit;
  std::uint64_t hits = 0;
  // Optional because a Snapshot can only be built from a simulator; the trace loop replaces it
  // before each step.
  std::optional<Snapshot> before;
  if (sim->halted()) status = exit_halted;
  // Without a trace the simulator runs on its own until it has a reason to stop.
  const std::size_t serial_limit = options.serial_chars.value_or(SIZE_MAX);
  while (status == exit_limit && !options.trace && sim->cycles() < limit) {
    switch (sim->run(limit, breakpoint.data(), serial_limit)) {
      case Simulator::RunStop::limit:
        break;
      case Simulator::RunStop::breakpoint:
        // An earlier arrival is only counted: `status` stays as it is and the loop calls run()
        // again. With --hits 3 the first two arrivals pass and the third stops.
        if (++hits == options.hits) status = exit_breakpoint;
        break;
      case Simulator::RunStop::serial_count:
        status = exit_serial_count;
        break;
      case Simulator::RunStop::halted:
        status = exit_halted;
        break;
      case Simulator::RunStop::undefined_opcode:
        status = exit_undefined_opcode;
        break;
      case Simulator::RunStop::power_down:
        status = exit_power_down;
        break;
    }
  }
  // With a trace the simulator is stepped one event at a time, so the stop conditions that run()
  // reports above are tested here after each step.
  while (status == exit_limit && options.trace && sim->cycles() < limit) {
    const std::uint16_t pc = sim->pc();
    if (options.trace) before.emplace(*sim);
    const StepEvent event = sim->step();
    // These two events leave the loop before trace_step(), so the step that caused them has no
    // trace line.
    if (event == StepEvent::undefined_opcode) {
      status = exit_undefined_opcode;
      break;
    }
    if (event == StepEvent::power_down) {
      status = exit_power_down;
      break;
    }
    if (options.trace && event != StepEvent::idle)
      trace_step(*sim, pc, event, *before, source_lines);
    // The order decides which reason is reported when several hold after one step: serial count,
    // then breakpoint, then halt. The breakpoint is tested after the step, so the starting address
    // counts only once the program returns to it. `hits` goes up only at a flagged address, and an
    // arrival that is not yet the wanted one still goes on to the halt test.
    if (options.serial_chars && sim->serial_output().size() >= *options.serial_chars) {
      status = exit_serial_count;
    } else if (breakpoint[sim->pc()] != 0 && ++hits == options.hits) {
      status = exit_breakpoint;
    } else if (sim->halted()) {
      status = exit_halted;
    }
  }
  if (options.json) {
    report_json(*sim, status, options);
  } else {
    report_text(*sim, status, options, names);
  }
  return status;
}

}  // namespace
}  // namespace tarvik

// The ExitStatus from run() becomes the exit status of the process, which scripts can test.
int main(int argc, char** argv) {
  return tarvik::run(argc, argv);
}
