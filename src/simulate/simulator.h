#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// The chip a Simulator models. The 8052 adds timer 2, its interrupt and the upper 128 bytes
/// of internal RAM (reached through @Ri and the stack only).
enum class Derivative : std::uint8_t { i8051, i8052 };

/// Addresses of the special function registers the simulator gives meaning to.
namespace sfr {
inline constexpr std::uint8_t P0 = 0x80, SP = 0x81, DPL = 0x82, DPH = 0x83, PCON = 0x87,
                              TCON = 0x88, TMOD = 0x89, TL0 = 0x8A, TL1 = 0x8B, TH0 = 0x8C,
                              TH1 = 0x8D, P1 = 0x90, SCON = 0x98, SBUF = 0x99, P2 = 0xA0, IE = 0xA8,
                              P3 = 0xB0, IP = 0xB8, T2CON = 0xC8, RCAP2L = 0xCA, RCAP2H = 0xCB,
                              TL2 = 0xCC, TH2 = 0xCD, PSW = 0xD0, ACC = 0xE0, B = 0xF0;

/// The registers above by name, in address order, for reports.
struct SfrName {
  const char* name;
  std::uint8_t address;
};
inline constexpr SfrName sfr_names[] = {
    {"P0", P0},         {"SP", SP},     {"DPL", DPL},     {"DPH", DPH},
    {"PCON", PCON},     {"TCON", TCON}, {"TMOD", TMOD},   {"TL0", TL0},
    {"TL1", TL1},       {"TH0", TH0},   {"TH1", TH1},     {"P1", P1},
    {"SCON", SCON},     {"SBUF", SBUF}, {"P2", P2},       {"IE", IE},
    {"P3", P3},         {"IP", IP},     {"T2CON", T2CON}, {"RCAP2L", RCAP2L},
    {"RCAP2H", RCAP2H}, {"TL2", TL2},   {"TH2", TH2},     {"PSW", PSW},
    {"ACC", ACC},       {"B", B}};
}  // namespace sfr

/// What the last step did besides running an instruction.
enum class StepEvent : std::uint8_t {
  instruction,       ///< an instruction ran
  interrupt,         ///< an interrupt was accepted: the hardware call to its vector
  idle,              ///< a machine cycle passed in idle mode
  power_down,        ///< the clock is stopped; only a reset leaves this mode
  undefined_opcode,  ///< PC points at A5, which is no instruction; nothing ran
};

/// One 8051 or 8052 with its memories, peripherals and pins. Every piece of state belongs to
/// the object: two simulators never share anything. Time passes in machine cycles, twelve
/// oscillator periods each; the peripherals advance after each instruction by the cycles it
/// took, as the instruction-form rows give them.
class Simulator {
 public:
  explicit Simulator(Derivative derivative = Derivative::i8052);

  /// The RST pin: special function registers take their reset values, PC and the cycle count
  /// go to 0, the serial port forgets a frame under way; RAM, code and external RAM keep
  /// their contents, and so does the serial input not yet received.
  void reset();

  Derivative derivative() const { return derivative_; }

  /// Runs one instruction, or accepts one interrupt, or lets one idle cycle pass; returns
  /// what happened. StepEvent::power_down and undefined_opcode take no time.
  StepEvent step();

  /// Why run() returned.
  enum class RunStop : std::uint8_t {
    limit,             ///< the cycle count reached the limit
    breakpoint,        ///< PC reached a breakpoint
    serial_count,      ///< the serial output reached the given length
    halted,            ///< halted() became true
    undefined_opcode,  ///< PC points at A5
    power_down,        ///< the clock stopped
  };

  /// Steps until one of RunStop's reasons: `breakpoints` (65536 bytes, nonzero at a
  /// breakpoint, or nullptr) is looked at after each step, so a run may start on one.
  RunStop run(std::uint64_t cycle_limit, const std::uint8_t* breakpoints, std::size_t serial_limit);

  /// Machine cycles since reset.
  std::uint64_t cycles() const { return cycles_; }
  /// The crystal's frequency in Hz (11.0592 MHz unless set): twelve of its periods make a
  /// machine cycle. It turns cycles into time and changes nothing else.
  double crystal_hz() const { return crystal_hz_; }
  void set_crystal_hz(double hz) { crystal_hz_ = hz; }
  /// Simulated time since reset, in seconds.
  double seconds() const { return static_cast<double>(cycles_) * 12.0 / crystal_hz_; }
  /// Machine cycles the last step took (0 when nothing ran).
  unsigned last_cycles() const { return last_cycles_; }

  std::uint16_t pc() const { return pc_; }
  void set_pc(std::uint16_t pc) { pc_ = pc; }

  /// Code memory (64 KB, erased bytes read FFh) and external data memory (64 KB).
  std::uint8_t* code() { return code_.data(); }
  const std::uint8_t* code() const { return code_.data(); }
  std::uint8_t* xram() { return xram_.data(); }
  const std::uint8_t* xram() const { return xram_.data(); }

  /// Internal RAM by indirect address: 0-FFh on the 8052, 0-7Fh on the 8051 (other
  /// addresses read 00h and ignore writes, as the chip has no memory there).
  std::uint8_t iram(std::uint8_t address) const;
  void set_iram(std::uint8_t address, std::uint8_t value);

  /// A special function register (80h-FFh) as an instruction reads it: ports give their
  /// pins, PSW its parity bit, SBUF the received byte.
  std::uint8_t read_sfr(std::uint8_t address) const;
  /// A special function register as its latch holds it (a port's output latch, SBUF's
  /// receive buffer for SBUF).
  std::uint8_t sfr_latch(std::uint8_t address) const;
  /// A write by the program, with every side effect (a transmission for SBUF, pin changes
  /// for a port).
  void write_sfr(std::uint8_t address, std::uint8_t value);

  std::uint8_t a() const { return sfr_[sfr::ACC - 0x80]; }
  std::uint8_t psw() const { return read_sfr(sfr::PSW); }
  std::uint8_t sp() const { return sfr_[sfr::SP - 0x80]; }
  std::uint16_t dptr() const {
    return static_cast<std::uint16_t>(sfr_[sfr::DPH - 0x80] << 8 | sfr_[sfr::DPL - 0x80]);
  }
  /// R0-R7 of the bank that PSW selects.
  std::uint8_t r(unsigned n) const { return iram_[(sfr_[sfr::PSW - 0x80] & 0x18u) | (n & 7u)]; }

  /// What drives a port's pins from outside: a 0 bit pulls that pin low, a 1 leaves it to
  /// the latch (quasi-bidirectional pins: a pin reads low when the latch or the outside
  /// drives it low). Each port starts undriven (FFh). Falling edges on INT0, INT1, T0, T1
  /// (P3.2-P3.5), T2 and T2EX (P1.0, P1.1) reach the interrupts and counters.
  void drive_port(unsigned port, std::uint8_t levels);
  void drive_pin(unsigned port, unsigned bit, bool high);
  std::uint8_t port_drive(unsigned port) const { return drive_[port & 3u]; }
  /// The levels on a port's pins.
  std::uint8_t port_pins(unsigned port) const;

  /// Bytes that arrive at RXD, one frame after the other at the programmed baud rate.
  void queue_serial_input(std::string_view bytes);
  std::size_t serial_input_pending() const { return rx_queue_.size() - rx_next_; }
  /// Every byte that the serial port has sent, in order.
  const std::string& serial_output() const { return tx_output_; }

  /// True in idle mode (PCON.0) and in power-down (PCON.1).
  bool idle() const { return idle_; }
  bool powered_down() const { return power_down_; }

  /// True when the instruction at PC jumps to itself, no interrupt can ever leave that loop
  /// and no frame is still leaving the serial port: the program has finished.
  bool halted() const;

  /// Interrupts accepted since reset.
  std::uint64_t interrupts_accepted() const { return interrupts_accepted_; }

 private:
  std::uint8_t& reg(unsigned n) { return iram_[(sfr_[sfr::PSW - 0x80] & 0x18u) | (n & 7u)]; }
  std::uint8_t& acc() { return sfr_[sfr::ACC - 0x80]; }
  std::uint8_t fetch() { return code_[pc_++]; }

  std::uint8_t read_direct(std::uint8_t address) const;
  /// Read-modify-write instructions read a port's latch, not its pins.
  std::uint8_t read_direct_latch(std::uint8_t address) const;
  void write_direct(std::uint8_t address, std::uint8_t value);
  bool read_bit(std::uint8_t bit) const;
  void write_bit(std::uint8_t bit, bool value);
  void push(std::uint8_t value);
  std::uint8_t pop();

  bool carry() const { return (sfr_[sfr::PSW - 0x80] & 0x80u) != 0; }
  void set_carry(bool cy);
  void add(std::uint8_t value, unsigned carry_in);
  void subtract(std::uint8_t value);
  void compare_jump(std::uint8_t left, std::uint8_t right);
  void relative_jump(std::uint8_t offset);

  inline StepEvent step_inline();
  inline void execute(std::uint8_t opcode);
  inline bool peripherals_quiet() const;
  void advance(unsigned machine_cycles);
  bool timer0_runs() const;
  bool timer1_runs() const;
  /// Adds `counts` to the timer whose halves are at tl_address and th_address, in mode 0, 1
  /// or 2; returns its overflows.
  unsigned count_in_mode(std::uint8_t tl_address, std::uint8_t th_address, unsigned mode,
                         unsigned counts);
  unsigned advance_timer01(unsigned machine_cycles);
  unsigned advance_timer2(unsigned counts);
  void count_timer0(unsigned counts);
  unsigned count_timer1(unsigned counts);
  void transmit_ticks(unsigned ticks);
  void receive_ticks(unsigned ticks);
  void start_reception();
  void finish_reception();
  bool accept_interrupt();
  void pins_changed(unsigned port, std::uint8_t before, std::uint8_t after);
  void update_level_interrupts();

  Derivative derivative_;
  std::uint16_t pc_ = 0;
  std::uint64_t cycles_ = 0;
  unsigned last_cycles_ = 0;
  double crystal_hz_ = 11059200.0;
  std::array<std::uint8_t, 256> iram_{};
  std::array<std::uint8_t, 128> sfr_{};
  std::vector<std::uint8_t> code_;
  std::vector<std::uint8_t> xram_;
  std::array<std::uint8_t, 256> opcode_cycles_{};
  std::array<std::uint8_t, 4> drive_{0xFF, 0xFF, 0xFF, 0xFF};

  // Interrupts: the levels in progress (bit 0 low, bit 1 high priority), and the rule that
  // after RETI or a write to IE or IP one more instruction runs before any interrupt.
  unsigned in_progress_ = 0;
  bool hold_interrupts_ = false;
  std::uint64_t interrupts_accepted_ = 0;
  bool idle_ = false;
  bool power_down_ = false;

  // Serial port. Time on the line is counted in sixteenths of a bit, the receiver's
  // sampling clock.
  std::uint8_t sbuf_rx_ = 0;
  bool tx_busy_ = false;
  unsigned tx_rollovers_left_ = 0;
  unsigned tx_divider_ = 0;  ///< The transmitter's divide-by-16 counter.
  std::uint8_t tx_byte_ = 0;
  bool rx_busy_ = false;
  unsigned rx_ticks_left_ = 0;
  bool smod_half_ = false;          ///< With SMOD clear, every second timer 1 overflow is a tick.
  unsigned mode2_clocks_ = 0;       ///< Oscillator periods towards mode 2's next tick.
  unsigned t1_edge_overflows_ = 0;  ///< Counter-mode overflows of timer 1 not yet at the UART.
  std::string rx_queue_;
  std::size_t rx_next_ = 0;
  std::string tx_output_;
};

}  // namespace tarvik
