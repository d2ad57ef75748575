#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "simulate/simulator.h"

namespace tarvik {

/// A simulator as a debugger drives it: a program loaded with its listing, so that each
/// address has its source line and each line its instruction; breakpoints; and runs in
/// slices that end at a breakpoint, at the return of a call stepped over, or at the place run
/// to. The page drives one through its WebAssembly exports.
class DebugSession {
 public:
  explicit DebugSession(Derivative derivative = Derivative::i8052);

  /// Puts an Intel HEX object into a chip fresh from power-on (RAM cleared) with the
  /// listing's line map; the breakpoints stay. Returns an empty text, or what is wrong with
  /// the object (the chip then holds no program). The chip and its crystal stay as they were.
  std::string load(std::string_view hex, std::string_view listing);

  /// Takes the line map from a listing of the program loaded, for a source that changed only
  /// where no byte did.
  void set_listing(std::string_view listing);

  Simulator& simulator() { return *simulator_; }
  const Simulator& simulator() const { return *simulator_; }

  /// Source lines in the listing.
  std::size_t line_count() const { return lines_.size(); }
  /// The address of the instruction on a source line (from 1), or of the first one that its
  /// macro call expands to; -1 when it holds none.
  std::int32_t line_address(std::size_t line) const;
  /// The machine cycles of the instructions on a source line, each counted once (a macro
  /// call's are those of its expansion); 0 when it holds none.
  unsigned line_cycles(std::size_t line) const;
  /// The source line of the instruction that starts at `address` (for an instruction of a
  /// macro's expansion, the line of the call); 0 when none does.
  std::size_t address_line(std::uint16_t address) const { return address_lines_[address]; }

  void set_breakpoint(std::uint16_t address, bool on);
  void clear_breakpoints();

  /// Why run() returned.
  enum class Stop : std::uint8_t {
    limit,             ///< the slice's cycles are spent; the run may go on
    breakpoint,        ///< PC reached a breakpoint
    arrived,           ///< the return of the call stepped over, or the place run to
    halted,            ///< a jump to itself that no interrupt can leave
    undefined_opcode,  ///< PC points at A5
    power_down,        ///< the clock stopped
  };

  /// Runs for at most `max_cycles` machine cycles. Every stop but `limit` ends the step over
  /// or the run to a place.
  Stop run(std::uint32_t max_cycles);

  /// One instruction, or the acceptance of an interrupt; in idle mode the idle cycles until
  /// the chip wakes, at most `max_idle_cycles` of them.
  StepEvent step(std::uint32_t max_idle_cycles);

  /// At a call (ACALL, LCALL): makes the instruction after it, reached with the stack as it
  /// is now, the place where the next run stops, and returns true. Elsewhere returns false.
  bool step_over_call();
  /// Makes `address` the place where the next run stops, whatever the stack.
  void run_to(std::uint16_t address);
  bool has_goal() const { return goal_ >= 0; }
  void clear_goal();

 private:
  std::unique_ptr<Simulator> simulator_;
  /// By line, where its instructions start: its own, or those of the macro it calls.
  std::vector<std::vector<std::uint16_t>> lines_;
  std::vector<std::uint32_t> address_lines_;
  /// Nonzero where PC stops a run: bit 0 a breakpoint, bit 1 the goal.
  std::vector<std::uint8_t> stops_;
  std::int32_t goal_ = -1;
  std::int32_t goal_sp_ = -1;  ///< -1: any stack
};

}  // namespace tarvik
