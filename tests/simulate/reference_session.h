#pragma once

// Runs a program in s51 (Debian's sdcc-ucsim) one step at a time and records the machine's
// state after each step, for the lockstep comparison with the simulator.
//
// The session is one command file: `set option irq_stop 1` so that a step ends at an
// accepted interrupt, internal and external RAM filled with zeros, the program loaded with
// `file` (a file named on s51's command line would be loaded only after the command file has
// run), then per step `step` and a dump of internal RAM and of the SFRs.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/process.h"

namespace tarvik::test {

/// The machine after one s51 step.
struct ReferenceState {
  std::uint16_t pc = 0;
  bool interrupt = false;         ///< The step ended at an accepted interrupt's vector.
  std::uint64_t clock_ticks = 0;  ///< Oscillator periods of this step.
  std::array<std::uint8_t, 256> iram{};
  std::array<std::uint8_t, 128> sfr{};  ///< 80h-FFh.
};

struct ReferenceRun {
  std::vector<ReferenceState> steps;
  std::string serial;   ///< What the program sent through its UART.
  std::string failure;  ///< Why the session could not be read; empty when it could.
};

inline std::string hex_byte_text(unsigned value) {
  static constexpr char digits[] = "0123456789ABCDEF";
  return {digits[(value >> 4) & 0xFu], digits[value & 0xFu]};
}

/// An Intel HEX text of `image`'s bytes from 0 to `size`.
inline std::string intel_hex(const std::vector<std::uint8_t>& image) {
  std::string text;
  for (std::size_t base = 0; base < image.size(); base += 16) {
    const std::size_t count = std::min<std::size_t>(16, image.size() - base);
    unsigned sum = static_cast<unsigned>(count + (base >> 8) + (base & 0xFF));
    text += ":" + hex_byte_text(static_cast<unsigned>(count)) + hex_byte_text(base >> 8 & 0xFF) +
            hex_byte_text(base & 0xFF) + "00";
    for (std::size_t i = 0; i < count; ++i) {
      text += hex_byte_text(image[base + i]);
      sum += image[base + i];
    }
    text += hex_byte_text((0u - sum) & 0xFFu) + "\n";
  }
  return text + ":00000001FF\n";
}

/// Runs `hex` (Intel HEX) in s51 for `steps` steps as CPU type `cpu` ("8051" or "8052"),
/// with `setup` commands after the load. The first `skip` instructions run as one step (s51
/// writes its console a character at a time, so every dump costs).
inline ReferenceRun run_reference(const std::filesystem::path& s51,
                                  const std::filesystem::path& dir, std::string_view hex,
                                  std::string_view cpu, std::size_t steps, std::size_t skip = 0,
                                  const std::vector<std::string>& setup = {}) {
  ReferenceRun run;
  write_file(dir / "prog.hex", hex);
  const std::string iram_top = cpu == "8051" ? "0x7f" : "0xff";
  std::ostringstream commands;
  commands << "set option irq_stop 1\n"
           << "fill iram 0 " << iram_top << " 0\n"
           << "fill xram 0 0xffff 0\n"
           << "file \"prog.hex\"\n";
  for (const std::string& command : setup) commands << command << '\n';
  if (skip > 0) {
    commands << "step " << skip << "\ndump /h iram 0 " << iram_top
             << " 32\ndump /h sfr 0x80 0xff 32\n";
  }
  for (std::size_t i = 0; i < steps; ++i) {
    commands << "step\ndump /h iram 0 " << iram_top << " 32\ndump /h sfr 0x80 0xff 32\n";
  }
  commands << "quit\n";
  write_file(dir / "session.cmd", commands.str());
  const std::filesystem::path serial_path = dir / "serial.out";
  const ProcessResult session =
      run_process({s51.string(), "-t", std::string(cpu), "-q", "-b", "-C", "session.cmd", "-S",
                   "out=" + serial_path.string()},
                  ProcessOptions{.dir = dir, .time_limit = std::chrono::seconds{120}});
  if (session.status != 0) {
    run.failure = "s51 exited with " + std::to_string(session.status) +
                  (session.timed_out ? " (timed out)" : "") + ": " + session.err;
    return run;
  }
  run.serial = read_file(serial_path);

  std::istringstream lines(session.out);
  std::string line;
  ReferenceState* current = nullptr;
  bool in_sfr = false;
  while (std::getline(lines, line)) {
    if (line.rfind("Stop at 0x", 0) == 0) {
      run.steps.emplace_back();
      current = &run.steps.back();
      current->pc = static_cast<std::uint16_t>(std::stoul(line.substr(10), nullptr, 16));
      const std::size_t stepped = line.find("stepped ");
      if (stepped != std::string::npos) {
        current->clock_ticks = std::stoull(line.substr(stepped + 8));
      } else {
        current->interrupt = line.find("Interrupt") != std::string::npos;
      }
      continue;
    }
    if (current == nullptr) continue;
    if (line.rfind("Simulated ", 0) == 0) {
      current->clock_ticks = std::stoull(line.substr(10));
      continue;
    }
    if (line.rfind("dump /h iram", 0) == 0) {
      in_sfr = false;
      continue;
    }
    if (line.rfind("dump /h sfr", 0) == 0) {
      in_sfr = true;
      continue;
    }
    // A dump row: "0x40 00 01 ...", 32 bytes.
    if (line.rfind("0x", 0) != 0 || line.size() < 5 || line[4] != ' ') continue;
    const unsigned address = static_cast<unsigned>(std::stoul(line.substr(2, 2), nullptr, 16));
    for (unsigned i = 0; i < 32; ++i) {
      const std::size_t at = 5 + 3 * static_cast<std::size_t>(i);
      if (at + 2 > line.size()) break;
      const auto value = static_cast<std::uint8_t>(std::stoul(line.substr(at, 2), nullptr, 16));
      const unsigned where = address + i;
      if (in_sfr && where >= 0x80 && where <= 0xFF) {
        current->sfr[where - 0x80] = value;
      } else if (!in_sfr && where <= 0xFF) {
        current->iram[where] = value;
      }
    }
  }
  if (run.steps.size() != steps + (skip > 0 ? 1 : 0)) {
    run.failure = "expected " + std::to_string(steps) + " steps from s51, read " +
                  std::to_string(run.steps.size());
  }
  return run;
}

}  // namespace tarvik::test
