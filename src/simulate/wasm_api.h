#pragma once

// The page's simulator as plain C functions over a session, the exports of the WebAssembly
// module that web/build.mjs compiles (simulate/wasm_api.cpp). Texts travel through the
// session's inbox, a buffer in the module's memory that the caller writes into; what it reads
// back is a pointer into that memory and a length.

#include <cstdint>

/// A DebugSession with the inbox and the buffers that its exports hand out.
struct PageSession;

extern "C" {

PageSession* tarvik_session_create(int derivative_8051);
void tarvik_session_destroy(PageSession* session);
/// Room for `size` bytes of text, which the next call that takes text reads.
char* tarvik_inbox(PageSession* session, std::uint32_t size);
/// Loads the inbox's first `hex_size` bytes as the object and the rest as its listing;
/// returns an empty text or what is wrong with the object.
const char* tarvik_load(PageSession* session, std::uint32_t hex_size);
/// Takes the inbox as the listing of the program loaded.
void tarvik_set_listing(PageSession* session);
std::uint32_t tarvik_line_count(const PageSession* session);
std::int32_t tarvik_line_address(const PageSession* session, std::uint32_t line);
std::uint32_t tarvik_line_cycles(const PageSession* session, std::uint32_t line);
std::uint32_t tarvik_address_line(const PageSession* session, std::uint32_t address);
void tarvik_set_breakpoint(PageSession* session, std::uint32_t address, int on);
void tarvik_clear_breakpoints(PageSession* session);
void tarvik_reset(PageSession* session);
/// A DebugSession::Stop.
int tarvik_run(PageSession* session, std::uint32_t max_cycles);
/// A StepEvent.
int tarvik_step(PageSession* session, std::uint32_t max_idle_cycles);
int tarvik_step_over_call(PageSession* session);
void tarvik_run_to(PageSession* session, std::uint32_t address);
void tarvik_clear_goal(PageSession* session);
void tarvik_set_crystal(PageSession* session, double hz);
double tarvik_cycles(const PageSession* session);
double tarvik_seconds(const PageSession* session);
std::uint32_t tarvik_last_cycles(const PageSession* session);
std::uint32_t tarvik_pc(const PageSession* session);
/// Bit 0 idle, bit 1 power-down, bit 2 halted.
std::uint32_t tarvik_modes(const PageSession* session);
std::uint32_t tarvik_iram_size(const PageSession* session);
const std::uint8_t* tarvik_snapshot(PageSession* session);
std::uint32_t tarvik_port_pins(const PageSession* session, std::uint32_t port);
std::uint32_t tarvik_port_latch(const PageSession* session, std::uint32_t port);
std::uint32_t tarvik_port_drive(const PageSession* session, std::uint32_t port);
void tarvik_drive_pin(PageSession* session, std::uint32_t port, std::uint32_t bit, int high);
/// Queues the inbox's text as bytes arriving at RXD.
void tarvik_serial_input(PageSession* session);
std::uint32_t tarvik_serial_pending(const PageSession* session);
const char* tarvik_serial_output(const PageSession* session);
std::uint32_t tarvik_serial_output_size(const PageSession* session);
/// The special function registers by name, in address order.
std::uint32_t tarvik_sfr_count();
const char* tarvik_sfr_name(std::uint32_t index);
std::uint32_t tarvik_sfr_address(std::uint32_t index);

}  // extern "C"
