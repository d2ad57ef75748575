/*
 * Drives a simulated 8051 program for a debugger: loads code, maps listing lines to code
 * addresses, and runs or steps until something worth showing happens. Breakpoints and one
 * temporary goal share a table with a byte per address, which the simulator gets on each run.
 * Setting a goal executes nothing; a later run carries it out and drops it on any stop but the
 * cycle limit.
 */
#include "simulate/debug_session.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assemble/instruction_forms.h"
#include "simulate/program_files.h"

namespace tarvik {

namespace {

// Separate bits let one address be both: 3 is a breakpoint that is also the goal, and clearing
// either leaves the other.
constexpr std::uint8_t breakpoint_bit = 1;
constexpr std::uint8_t goal_bit = 2;

/// ACALL (any page) and LCALL push the address of the next instruction.
bool is_call(std::uint8_t opcode) {
  // ACALL keeps three address bits in the top of its opcode, so 0x11, 0x31 up to 0xF1 all match
  // under the mask.
  return (opcode & 0x1Fu) == 0x11u || opcode == 0x12u;
}

}  // namespace

DebugSession::DebugSession(Derivative derivative)
    : simulator_(std::make_unique<Simulator>(derivative)),
      address_lines_(0x10000, 0),
      stops_(0x10000, 0) {}

std::string DebugSession::load(std::string_view hex, std::string_view listing) {
  auto fresh = std::make_unique<Simulator>(simulator_->derivative());
  fresh->set_crystal_hz(simulator_->crystal_hz());
  simulator_ = std::move(fresh);
  // The goal belonged to the old program; breakpoints stay set across a load.
  clear_goal();
  std::string problem = load_intel_hex(hex, simulator_->code());
  if (!problem.empty()) {
    simulator_ = std::make_unique<Simulator>(simulator_->derivative());
    set_listing({});
    return problem;
  }
  set_listing(listing);
  return {};
}

void DebugSession::set_listing(std::string_view listing) {
  lines_.clear();
  address_lines_.assign(0x10000, 0);
  for (const ListedLine& line : read_listing_map(listing)) {
    std::vector<std::uint16_t> addresses;
    if (!line.instruction.empty()) addresses.push_back(line.address);
    for (const ListedInstruction& expanded : line.expansion) addresses.push_back(expanded.address);
    // Lines without code get an empty list too, so that line n stays at index n - 1.
    lines_.push_back(addresses);
    for (const std::uint16_t address : addresses) {
      // Zero means no line, so numbers count from 1; the first line to claim an address keeps it.
      if (address_lines_[address] == 0) {
        address_lines_[address] = static_cast<std::uint32_t>(lines_.size());
      }
    }
  }
}

std::int32_t DebugSession::line_address(std::size_t line) const {
  // Address 0 is valid, hence -1 for a line without code.
  if (line < 1 || line > lines_.size() || lines_[line - 1].empty()) return -1;
  return lines_[line - 1].front();
}

unsigned DebugSession::line_cycles(std::size_t line) const {
  if (line < 1 || line > lines_.size()) return 0;
  unsigned cycles = 0;
  for (const std::uint16_t address : lines_[line - 1]) {
    const InstructionForm* form = decode_opcode(simulator_->code()[address]);
    cycles += form == nullptr ? 0 : form->cycles;
  }
  return cycles;
}

void DebugSession::set_breakpoint(std::uint16_t address, bool on) {
  if (on) {
    stops_[address] = static_cast<std::uint8_t>(stops_[address] | breakpoint_bit);
  } else {
    stops_[address] = static_cast<std::uint8_t>(stops_[address] & ~breakpoint_bit);
  }
}

void DebugSession::clear_breakpoints() {
  for (std::uint8_t& stop : stops_) stop = static_cast<std::uint8_t>(stop & ~breakpoint_bit);
}

DebugSession::Stop DebugSession::run(std::uint32_t max_cycles) {
  Simulator& sim = *simulator_;
  const std::uint64_t limit = sim.cycles() + max_cycles;
  Stop stop = Stop::limit;
  while (stop == Stop::limit && sim.cycles() < limit) {
    switch (sim.run(limit, stops_.data(), SIZE_MAX)) {
      case Simulator::RunStop::limit:
      case Simulator::RunStop::serial_count:
        break;
      case Simulator::RunStop::breakpoint:
        // A breakpoint wins over the goal. A goal reached at another stack depth, as when a
        // recursive call returns to the same address, matches neither test, and the loop runs on.
        if ((stops_[sim.pc()] & breakpoint_bit) != 0) {
          stop = Stop::breakpoint;
        } else if (sim.pc() == goal_ && (goal_sp_ < 0 || sim.sp() == goal_sp_)) {
          stop = Stop::arrived;
        }
        break;
      case Simulator::RunStop::halted:
        stop = Stop::halted;
        break;
      case Simulator::RunStop::undefined_opcode:
        stop = Stop::undefined_opcode;
        break;
      case Simulator::RunStop::power_down:
        stop = Stop::power_down;
        break;
    }
  }
  // After the cycle limit the goal stays, so the next run goes on towards it.
  if (stop != Stop::limit) clear_goal();
  return stop;
}

StepEvent DebugSession::step(std::uint32_t max_idle_cycles) {
  Simulator& sim = *simulator_;
  const std::uint64_t limit = sim.cycles() + max_idle_cycles;
  // One step is taken even when the idle allowance is 0.
  StepEvent event = sim.step();
  while (event == StepEvent::idle && sim.cycles() < limit) event = sim.step();
  return event;
}

bool DebugSession::step_over_call() {
  const Simulator& sim = *simulator_;
  const std::uint8_t opcode = sim.code()[sim.pc()];
  if (!is_call(opcode)) return false;
  const InstructionForm* form = decode_opcode(opcode);
  run_to(static_cast<std::uint16_t>(sim.pc() + (form == nullptr ? 1 : form->length)));
  // Must follow run_to, which resets the depth to -1, meaning any. The call's return brings SP
  // back to this value.
  goal_sp_ = sim.sp();
  return true;
}

void DebugSession::clear_goal() {
  if (goal_ >= 0) stops_[goal_] = static_cast<std::uint8_t>(stops_[goal_] & ~goal_bit);
  goal_ = -1;
  goal_sp_ = -1;
}

void DebugSession::run_to(std::uint16_t address) {
  clear_goal();
  goal_ = address;
  goal_sp_ = -1;
  stops_[address] = static_cast<std::uint8_t>(stops_[address] | goal_bit);
}

}  // namespace tarvik
