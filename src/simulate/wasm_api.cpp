/*
 * Flat C exports through which a page drives one heap-allocated simulator session behind an opaque
 * pointer. Text goes in through the inbox: the caller asks for room, writes the bytes, then calls
 * an export that reads the whole buffer. Results come back as plain numbers or as pointers into
 * storage that the session or its simulator keeps, so a later call can change what they point to.
 * Addresses, ports and pin numbers are masked into range on the way in.
 */
#include "simulate/wasm_api.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "simulate/debug_session.h"
#include "simulate/simulator.h"

#if defined(__wasm__)
// The linker exports the function under exactly this name; # turns the macro's argument into the
// string.
#define TARVIK_EXPORT(name) __attribute__((export_name(#name)))
#else
// Other targets get an empty macro, so the same functions build as ordinary C functions.
#define TARVIK_EXPORT(name)
#endif

// The texts and bytes handed out by pointer live here, not in locals, because the caller reads
// them after the export has returned.
struct PageSession {
  explicit PageSession(tarvik::Derivative derivative) : debug(derivative) {}
  tarvik::DebugSession debug;
  std::string inbox;
  // Backs the pointer that tarvik_load returns, which holds until the next load or the session's
  // end.
  std::string message;
  /// Internal RAM (256 bytes, zeros above 7Fh on the 8051), then the 128 special function
  /// registers as an instruction reads them.
  std::array<std::uint8_t, 384> snapshot{};
};

namespace {

// The port registers lie 10h apart from P0 at 80h, so port 2 gives A0h. The mask wraps larger
// numbers: port 5 acts as port 1.
std::uint8_t port_sfr(unsigned port) {
  return static_cast<std::uint8_t>(tarvik::sfr::P0 + 0x10u * (port & 3u));
}

}  // namespace

extern "C" {

// The caller owns the session and gives it back through tarvik_session_destroy.
TARVIK_EXPORT(tarvik_session_create) PageSession* tarvik_session_create(int derivative_8051) {
  return new PageSession(derivative_8051 != 0 ? tarvik::Derivative::i8051
                                              : tarvik::Derivative::i8052);
}

// Pointers into the session's buffers end with it; a null session is a no-op.
TARVIK_EXPORT(tarvik_session_destroy) void tarvik_session_destroy(PageSession* session) {
  delete session;
}

TARVIK_EXPORT(tarvik_inbox) char* tarvik_inbox(PageSession* session, std::uint32_t size) {
  // Replaces the former text and may move the buffer, so a pointer from an earlier call is stale.
  // Bytes that the caller leaves unwritten stay in the text as zeros.
  session->inbox.assign(size, '\0');
  return session->inbox.data();
}

TARVIK_EXPORT(tarvik_load) const char* tarvik_load(PageSession* session, std::uint32_t hex_size) {
  const std::string_view inbox = session->inbox;
  // substr throws when it starts past the end, hence the clamp: with 100 bytes in the inbox and a
  // hex_size of 150, all 100 are the object and the listing is empty.
  const std::size_t split = hex_size < inbox.size() ? hex_size : inbox.size();
  session->message = session->debug.load(inbox.substr(0, split), inbox.substr(split));
  return session->message.c_str();
}

TARVIK_EXPORT(tarvik_set_listing) void tarvik_set_listing(PageSession* session) {
  session->debug.set_listing(session->inbox);
}

TARVIK_EXPORT(tarvik_line_count) std::uint32_t tarvik_line_count(const PageSession* session) {
  return static_cast<std::uint32_t>(session->debug.line_count());
}
TARVIK_EXPORT(tarvik_line_address)
std::int32_t tarvik_line_address(const PageSession* session, std::uint32_t line) {
  return session->debug.line_address(line);
}
TARVIK_EXPORT(tarvik_line_cycles)
std::uint32_t tarvik_line_cycles(const PageSession* session, std::uint32_t line) {
  return session->debug.line_cycles(line);
}
TARVIK_EXPORT(tarvik_address_line)
std::uint32_t tarvik_address_line(const PageSession* session, std::uint32_t address) {
  // Just the low 16 bits count, as in a 64 KiB code space: 12345h is looked up as 2345h.
  return static_cast<std::uint32_t>(
      session->debug.address_line(static_cast<std::uint16_t>(address & 0xFFFFu)));
}

TARVIK_EXPORT(tarvik_set_breakpoint)
void tarvik_set_breakpoint(PageSession* session, std::uint32_t address, int on) {
  session->debug.set_breakpoint(static_cast<std::uint16_t>(address & 0xFFFFu), on != 0);
}
TARVIK_EXPORT(tarvik_clear_breakpoints) void tarvik_clear_breakpoints(PageSession* session) {
  session->debug.clear_breakpoints();
}

TARVIK_EXPORT(tarvik_reset) void tarvik_reset(PageSession* session) {
  // Drops the goal along with the machine state; breakpoints are not cleared here.
  session->debug.clear_goal();
  session->debug.simulator().reset();
}
TARVIK_EXPORT(tarvik_run) int tarvik_run(PageSession* session, std::uint32_t max_cycles) {
  return static_cast<int>(session->debug.run(max_cycles));
}
TARVIK_EXPORT(tarvik_step) int tarvik_step(PageSession* session, std::uint32_t max_idle_cycles) {
  return static_cast<int>(session->debug.step(max_idle_cycles));
}
TARVIK_EXPORT(tarvik_step_over_call) int tarvik_step_over_call(PageSession* session) {
  return session->debug.step_over_call() ? 1 : 0;
}
TARVIK_EXPORT(tarvik_run_to) void tarvik_run_to(PageSession* session, std::uint32_t address) {
  session->debug.run_to(static_cast<std::uint16_t>(address & 0xFFFFu));
}
TARVIK_EXPORT(tarvik_clear_goal) void tarvik_clear_goal(PageSession* session) {
  session->debug.clear_goal();
}

TARVIK_EXPORT(tarvik_set_crystal) void tarvik_set_crystal(PageSession* session, double hz) {
  // Both ends are accepted. Any other value leaves the crystal as it was, NaN too, since it fails
  // both comparisons.
  if (hz >= 12.0 && hz <= 1e9) session->debug.simulator().set_crystal_hz(hz);
}
TARVIK_EXPORT(tarvik_cycles) double tarvik_cycles(const PageSession* session) {
  // A double is exact for whole counts up to 2^53 and reaches JavaScript as a plain number, where
  // a 64-bit integer would be a BigInt.
  return static_cast<double>(session->debug.simulator().cycles());
}
TARVIK_EXPORT(tarvik_seconds) double tarvik_seconds(const PageSession* session) {
  return session->debug.simulator().seconds();
}
TARVIK_EXPORT(tarvik_last_cycles) std::uint32_t tarvik_last_cycles(const PageSession* session) {
  return session->debug.simulator().last_cycles();
}
TARVIK_EXPORT(tarvik_pc) std::uint32_t tarvik_pc(const PageSession* session) {
  return session->debug.simulator().pc();
}
TARVIK_EXPORT(tarvik_modes) std::uint32_t tarvik_modes(const PageSession* session) {
  const tarvik::Simulator& sim = session->debug.simulator();
  return (sim.idle() ? 1u : 0u) | (sim.powered_down() ? 2u : 0u) | (sim.halted() ? 4u : 0u);
}
TARVIK_EXPORT(tarvik_iram_size) std::uint32_t tarvik_iram_size(const PageSession* session) {
  return session->debug.simulator().derivative() == tarvik::Derivative::i8052 ? 256 : 128;
}
// Copies the state at the time of the call. The pointer stays the same for the session's life, but
// the bytes are refreshed only by calling again.
TARVIK_EXPORT(tarvik_snapshot) const std::uint8_t* tarvik_snapshot(PageSession* session) {
  const tarvik::Simulator& sim = session->debug.simulator();
  for (unsigned i = 0; i < 256; ++i) session->snapshot[i] = sim.iram(static_cast<std::uint8_t>(i));
  for (unsigned i = 0; i < 128; ++i) {
    // RAM above 7Fh and these registers share addresses 80h to FFh, so they need separate areas.
    // Register 90h lands at index 256 + 16 = 272 on either derivative.
    session->snapshot[256 + i] = sim.read_sfr(static_cast<std::uint8_t>(0x80 + i));
  }
  return session->snapshot.data();
}

TARVIK_EXPORT(tarvik_port_pins)
std::uint32_t tarvik_port_pins(const PageSession* session, std::uint32_t port) {
  return session->debug.simulator().port_pins(port & 3u);
}
TARVIK_EXPORT(tarvik_port_latch)
std::uint32_t tarvik_port_latch(const PageSession* session, std::uint32_t port) {
  // Reads the value written to the port's register, which can differ from the pin levels that
  // tarvik_port_pins gives.
  return session->debug.simulator().sfr_latch(port_sfr(port));
}
TARVIK_EXPORT(tarvik_port_drive)
std::uint32_t tarvik_port_drive(const PageSession* session, std::uint32_t port) {
  return session->debug.simulator().port_drive(port & 3u);
}
TARVIK_EXPORT(tarvik_drive_pin)
void tarvik_drive_pin(PageSession* session, std::uint32_t port, std::uint32_t bit, int high) {
  session->debug.simulator().drive_pin(port & 3u, bit & 7u, high != 0);
}

TARVIK_EXPORT(tarvik_serial_input) void tarvik_serial_input(PageSession* session) {
  session->debug.simulator().queue_serial_input(session->inbox);
}
TARVIK_EXPORT(tarvik_serial_pending)
std::uint32_t tarvik_serial_pending(const PageSession* session) {
  return static_cast<std::uint32_t>(session->debug.simulator().serial_input_pending());
}
TARVIK_EXPORT(tarvik_serial_output) const char* tarvik_serial_output(const PageSession* session) {
  // Serial data may contain zero bytes, so its end comes from tarvik_serial_output_size; take both
  // without running the simulator in between.
  return session->debug.simulator().serial_output().data();
}
TARVIK_EXPORT(tarvik_serial_output_size)
std::uint32_t tarvik_serial_output_size(const PageSession* session) {
  return static_cast<std::uint32_t>(session->debug.simulator().serial_output().size());
}

TARVIK_EXPORT(tarvik_sfr_count) std::uint32_t tarvik_sfr_count() {
  return static_cast<std::uint32_t>(std::size(tarvik::sfr::sfr_names));
}
TARVIK_EXPORT(tarvik_sfr_name) const char* tarvik_sfr_name(std::uint32_t index) {
  // An index past the table gives an empty name instead of a read beyond its end.
  return index < std::size(tarvik::sfr::sfr_names) ? tarvik::sfr::sfr_names[index].name : "";
}
TARVIK_EXPORT(tarvik_sfr_address) std::uint32_t tarvik_sfr_address(std::uint32_t index) {
  // Zero cannot be mistaken for a register, since their addresses start at 80h.
  return index < std::size(tarvik::sfr::sfr_names) ? tarvik::sfr::sfr_names[index].address : 0;
}

}  // extern "C"
