#include "simulate/simulator.h"

#include <bit>
#include <cstddef>
#include <cstdint>

#include "assemble/instruction_forms.h"

namespace tarvik {

namespace {

constexpr std::size_t at(std::uint8_t address) {
  return static_cast<std::size_t>(address) - 0x80u;
}

constexpr std::uint8_t byte(unsigned value) {
  return static_cast<std::uint8_t>(value & 0xFFu);
}

// PSW
constexpr std::uint8_t psw_cy = 0x80, psw_ac = 0x40, psw_ov = 0x04, psw_p = 0x01;
// TCON
constexpr std::uint8_t tcon_tf1 = 0x80, tcon_tr1 = 0x40, tcon_tf0 = 0x20, tcon_tr0 = 0x10,
                       tcon_ie1 = 0x08, tcon_it1 = 0x04, tcon_ie0 = 0x02, tcon_it0 = 0x01;
// SCON
constexpr std::uint8_t scon_ren = 0x10, scon_rb8 = 0x04, scon_ti = 0x02, scon_ri = 0x01;
// T2CON
constexpr std::uint8_t t2_tf2 = 0x80, t2_exf2 = 0x40, t2_rclk = 0x20, t2_tclk = 0x10,
                       t2_exen2 = 0x08, t2_tr2 = 0x04, t2_ct2 = 0x02, t2_cprl2 = 0x01;
// PCON
constexpr std::uint8_t pcon_smod = 0x80, pcon_pd = 0x02, pcon_idl = 0x01;

// Pins of port 3 and port 1 with a second function.
constexpr std::uint8_t pin_int0 = 0x04, pin_int1 = 0x08, pin_t0 = 0x10, pin_t1 = 0x20;
constexpr std::uint8_t pin_t2 = 0x01, pin_t2ex = 0x02;

// The transmitter's bit times follow a free-running divide-by-16 counter, not the write to
// SBUF: TI rises at its 10th rollover after the write in mode 1 and at the 11th in modes 2
// and 3. In mode 0 a bit lasts one machine cycle and TI rises after the eighth. The receiver
// restarts its counter at the start bit and sets RI in the middle of the stop bit (mode 0:
// after the eighth bit). Time on the line is counted in sixteenths of a bit.
constexpr unsigned ticks_per_bit = 16;
constexpr unsigned tx_rollovers_mode0 = 8;
constexpr unsigned tx_rollovers_mode1 = 10;
constexpr unsigned tx_rollovers_mode23 = 11;
constexpr unsigned rx_ticks_mode0 = 8 * ticks_per_bit;
constexpr unsigned rx_ticks_mode1 = 9 * ticks_per_bit + ticks_per_bit / 2;
constexpr unsigned rx_ticks_mode23 = 10 * ticks_per_bit + ticks_per_bit / 2;

// The interrupt sources in polling order, which decides between requests of one level.
constexpr std::uint16_t vectors[6] = {0x03, 0x0B, 0x13, 0x1B, 0x23, 0x2B};

}  // namespace

Simulator::Simulator(Derivative derivative)
    : derivative_(derivative), code_(0x10000, 0xFF), xram_(0x10000, 0) {
  for (unsigned opcode = 0; opcode < 256; ++opcode) {
    const InstructionForm* row = decode_opcode(static_cast<std::uint8_t>(opcode));
    opcode_cycles_[opcode] = row == nullptr ? 0 : row->cycles;
  }
  reset();
}

void Simulator::reset() {
  sfr_.fill(0);
  sfr_[at(sfr::P0)] = sfr_[at(sfr::P1)] = sfr_[at(sfr::P2)] = sfr_[at(sfr::P3)] = 0xFF;
  sfr_[at(sfr::SP)] = 0x07;
  pc_ = 0;
  cycles_ = 0;
  last_cycles_ = 0;
  in_progress_ = 0;
  hold_interrupts_ = false;
  interrupts_accepted_ = 0;
  idle_ = false;
  power_down_ = false;
  sbuf_rx_ = 0;
  tx_busy_ = false;
  tx_rollovers_left_ = 0;
  tx_divider_ = 0;
  rx_busy_ = false;
  rx_ticks_left_ = 0;
  smod_half_ = false;
  mode2_clocks_ = 0;
  t1_edge_overflows_ = 0;
  update_level_interrupts();
}

std::uint8_t Simulator::iram(std::uint8_t address) const {
  if (address >= 0x80 && derivative_ == Derivative::i8051) return 0x00;
  return iram_[address];
}

void Simulator::set_iram(std::uint8_t address, std::uint8_t value) {
  if (address >= 0x80 && derivative_ == Derivative::i8051) return;
  iram_[address] = value;
}

std::uint8_t Simulator::port_pins(unsigned port) const {
  static constexpr std::uint8_t latches[4] = {sfr::P0, sfr::P1, sfr::P2, sfr::P3};
  return sfr_[at(latches[port & 3u])] & drive_[port & 3u];
}

std::uint8_t Simulator::read_sfr(std::uint8_t address) const {
  switch (address) {
    case sfr::P0:
      return port_pins(0);
    case sfr::P1:
      return port_pins(1);
    case sfr::P2:
      return port_pins(2);
    case sfr::P3:
      return port_pins(3);
    case sfr::PSW: {
      // P is no storage but the parity of A, as the chip computes it in every cycle.
      const auto parity = static_cast<std::uint8_t>(std::popcount(sfr_[at(sfr::ACC)]) & 1);
      return static_cast<std::uint8_t>((sfr_[at(sfr::PSW)] & ~psw_p) | parity);
    }
    case sfr::SBUF:
      return sbuf_rx_;
    default:
      return sfr_[at(address)];
  }
}

std::uint8_t Simulator::sfr_latch(std::uint8_t address) const {
  switch (address) {
    case sfr::P0:
    case sfr::P1:
    case sfr::P2:
    case sfr::P3:
      return sfr_[at(address)];
    default:
      return read_sfr(address);
  }
}

void Simulator::write_sfr(std::uint8_t address, std::uint8_t value) {
  switch (address) {
    case sfr::P1:
    case sfr::P3: {
      const unsigned port = address == sfr::P1 ? 1 : 3;
      const std::uint8_t before = port_pins(port);
      sfr_[at(address)] = value;
      pins_changed(port, before, port_pins(port));
      return;
    }
    case sfr::SBUF: {
      tx_byte_ = value;
      tx_busy_ = true;
      const unsigned mode = sfr_[at(sfr::SCON)] >> 6;
      tx_rollovers_left_ = mode == 0   ? tx_rollovers_mode0
                           : mode == 1 ? tx_rollovers_mode1
                                       : tx_rollovers_mode23;
      return;
    }
    case sfr::IE:
    case sfr::IP:
      sfr_[at(address)] = value;
      hold_interrupts_ = true;
      return;
    case sfr::TCON:
      sfr_[at(address)] = value;
      update_level_interrupts();
      return;
    case sfr::PCON:
      sfr_[at(address)] = value;
      if ((value & pcon_pd) != 0) {
        power_down_ = true;
      } else if ((value & pcon_idl) != 0) {
        idle_ = true;
      }
      return;
    default:
      sfr_[at(address)] = value;
      return;
  }
}

void Simulator::drive_port(unsigned port, std::uint8_t levels) {
  const std::uint8_t before = port_pins(port);
  drive_[port & 3u] = levels;
  pins_changed(port & 3u, before, port_pins(port));
}

void Simulator::drive_pin(unsigned port, unsigned bit, bool high) {
  const auto mask = static_cast<std::uint8_t>(1u << (bit & 7u));
  const std::uint8_t levels = drive_[port & 3u];
  drive_port(port, high ? static_cast<std::uint8_t>(levels | mask)
                        : static_cast<std::uint8_t>(levels & ~mask));
}

void Simulator::pins_changed(unsigned port, std::uint8_t before, std::uint8_t after) {
  const auto falling = static_cast<std::uint8_t>(before & ~after);
  if (port == 3) {
    std::uint8_t& tcon = sfr_[at(sfr::TCON)];
    if ((falling & pin_int0) != 0 && (tcon & tcon_it0) != 0) tcon |= tcon_ie0;
    if ((falling & pin_int1) != 0 && (tcon & tcon_it1) != 0) tcon |= tcon_ie1;
    const std::uint8_t tmod = sfr_[at(sfr::TMOD)];
    if ((falling & pin_t0) != 0 && (tmod & 0x04) != 0 && timer0_runs()) count_timer0(1);
    if ((falling & pin_t1) != 0 && (tmod & 0x40) != 0 && timer1_runs()) {
      t1_edge_overflows_ += count_timer1(1);
    }
    update_level_interrupts();
    return;
  }
  if (port != 1 || derivative_ != Derivative::i8052) return;
  std::uint8_t& t2con = sfr_[at(sfr::T2CON)];
  if ((falling & pin_t2) != 0 && (t2con & (t2_tr2 | t2_ct2)) == (t2_tr2 | t2_ct2)) {
    advance_timer2(1);
  }
  if ((falling & pin_t2ex) != 0 && (t2con & t2_exen2) != 0) {
    t2con |= t2_exf2;
    if ((t2con & (t2_rclk | t2_tclk)) != 0) return;
    if ((t2con & t2_cprl2) != 0) {
      sfr_[at(sfr::RCAP2L)] = sfr_[at(sfr::TL2)];
      sfr_[at(sfr::RCAP2H)] = sfr_[at(sfr::TH2)];
    } else {
      sfr_[at(sfr::TL2)] = sfr_[at(sfr::RCAP2L)];
      sfr_[at(sfr::TH2)] = sfr_[at(sfr::RCAP2H)];
    }
  }
}

// A level-triggered external interrupt has no flag of its own: IEx follows the pin.
void Simulator::update_level_interrupts() {
  std::uint8_t& tcon = sfr_[at(sfr::TCON)];
  const std::uint8_t p3 = port_pins(3);
  if ((tcon & tcon_it0) == 0) {
    tcon = static_cast<std::uint8_t>((p3 & pin_int0) == 0 ? tcon | tcon_ie0 : tcon & ~tcon_ie0);
  }
  if ((tcon & tcon_it1) == 0) {
    tcon = static_cast<std::uint8_t>((p3 & pin_int1) == 0 ? tcon | tcon_ie1 : tcon & ~tcon_ie1);
  }
}

void Simulator::queue_serial_input(std::string_view bytes) {
  if (rx_next_ == rx_queue_.size()) {
    rx_queue_.clear();
    rx_next_ = 0;
  }
  rx_queue_.append(bytes);
}

bool Simulator::halted() const {
  const std::uint8_t opcode = code_[pc_];
  const std::uint8_t next1 = code_[static_cast<std::uint16_t>(pc_ + 1)];
  const std::uint8_t next2 = code_[static_cast<std::uint16_t>(pc_ + 2)];
  bool to_itself = false;
  if (opcode == 0x80) {
    to_itself = next1 == 0xFE;
  } else if (opcode == 0x02) {
    to_itself = (next1 << 8 | next2) == pc_;
  } else if ((opcode & 0x1F) == 0x01) {
    const unsigned target = ((pc_ + 2u) & 0xF800u) | ((opcode & 0xE0u) << 3) | next1;
    to_itself = target == pc_;
  }
  if (!to_itself && !idle_) return false;
  // A frame still shifting out of TXD is output the program has yet to give.
  if (tx_busy_) return false;
  const std::uint8_t ie = sfr_[at(sfr::IE)];
  const std::uint8_t sources = derivative_ == Derivative::i8052 ? 0x3F : 0x1F;
  return (ie & 0x80) == 0 || (ie & sources) == 0;
}

std::uint8_t Simulator::read_direct(std::uint8_t address) const {
  return address < 0x80 ? iram_[address] : read_sfr(address);
}

std::uint8_t Simulator::read_direct_latch(std::uint8_t address) const {
  return address < 0x80 ? iram_[address] : sfr_latch(address);
}

void Simulator::write_direct(std::uint8_t address, std::uint8_t value) {
  if (address < 0x80) {
    iram_[address] = value;
  } else {
    write_sfr(address, value);
  }
}

bool Simulator::read_bit(std::uint8_t bit) const {
  const auto address = static_cast<std::uint8_t>(bit < 0x80 ? 0x20 + (bit >> 3) : bit & 0xF8);
  return ((read_direct(address) >> (bit & 7u)) & 1u) != 0;
}

// Writing a bit reads the whole byte and writes it back: a port gives its latch.
void Simulator::write_bit(std::uint8_t bit, bool value) {
  const auto address = static_cast<std::uint8_t>(bit < 0x80 ? 0x20 + (bit >> 3) : bit & 0xF8);
  const auto mask = static_cast<std::uint8_t>(1u << (bit & 7u));
  const std::uint8_t old = read_direct_latch(address);
  write_direct(address, value ? static_cast<std::uint8_t>(old | mask)
                              : static_cast<std::uint8_t>(old & ~mask));
}

void Simulator::push(std::uint8_t value) {
  std::uint8_t& sp = sfr_[at(sfr::SP)];
  ++sp;
  set_iram(sp, value);
}

std::uint8_t Simulator::pop() {
  std::uint8_t& sp = sfr_[at(sfr::SP)];
  const std::uint8_t value = iram(sp);
  --sp;
  return value;
}

void Simulator::set_carry(bool cy) {
  std::uint8_t& psw = sfr_[at(sfr::PSW)];
  psw = static_cast<std::uint8_t>(cy ? psw | psw_cy : psw & ~psw_cy);
}

void Simulator::add(std::uint8_t value, unsigned carry_in) {
  const unsigned a = acc();
  const unsigned sum = a + value + carry_in;
  std::uint8_t psw = sfr_[at(sfr::PSW)] & static_cast<std::uint8_t>(~(psw_cy | psw_ac | psw_ov));
  if (sum > 0xFF) psw |= psw_cy;
  if ((a & 0x0F) + (value & 0x0Fu) + carry_in > 0x0F) psw |= psw_ac;
  if ((~(a ^ value) & (a ^ sum) & 0x80u) != 0) psw |= psw_ov;
  sfr_[at(sfr::PSW)] = psw;
  acc() = byte(sum);
}

void Simulator::subtract(std::uint8_t value) {
  const unsigned a = acc();
  const unsigned borrow = carry() ? 1 : 0;
  const unsigned difference = a - value - borrow;
  std::uint8_t psw = sfr_[at(sfr::PSW)] & static_cast<std::uint8_t>(~(psw_cy | psw_ac | psw_ov));
  if (a < value + borrow) psw |= psw_cy;
  if ((a & 0x0F) < (value & 0x0Fu) + borrow) psw |= psw_ac;
  if (((a ^ value) & (a ^ difference) & 0x80u) != 0) psw |= psw_ov;
  sfr_[at(sfr::PSW)] = psw;
  acc() = byte(difference);
}

void Simulator::relative_jump(std::uint8_t offset) {
  pc_ = static_cast<std::uint16_t>(pc_ + static_cast<std::int8_t>(offset));
}

void Simulator::compare_jump(std::uint8_t left, std::uint8_t right) {
  const std::uint8_t offset = fetch();
  set_carry(left < right);
  if (left != right) relative_jump(offset);
}

[[gnu::always_inline]] inline StepEvent Simulator::step_inline() {
  last_cycles_ = 0;
  if (power_down_) return StepEvent::power_down;
  if (hold_interrupts_) {
    hold_interrupts_ = false;
  } else if ((sfr_[at(sfr::IE)] & 0x80) != 0 && accept_interrupt()) {
    // The hardware call to the vector takes two machine cycles, as an LCALL does.
    last_cycles_ = 2;
    advance(2);
    return StepEvent::interrupt;
  }
  if (idle_) {
    last_cycles_ = 1;
    advance(1);
    return StepEvent::idle;
  }
  const std::uint8_t opcode = code_[pc_];
  if (opcode == 0xA5) return StepEvent::undefined_opcode;
  // The peripherals see the instruction's first machine cycle before its result and the
  // others after it: a run bit that it sets counts from the next instruction on, and a timer
  // that it loads counts on from the loaded value through its later cycles.
  last_cycles_ = opcode_cycles_[opcode];
  const bool quiet = peripherals_quiet();
  if (!quiet) advance(1);
  ++pc_;
  execute(opcode);
  if (quiet) {
    cycles_ += last_cycles_;
  } else if (last_cycles_ > 1) {
    advance(last_cycles_ - 1);
  }
  return StepEvent::instruction;
}

bool Simulator::accept_interrupt() {
  const std::uint8_t ie = sfr_[at(sfr::IE)];
  const std::uint8_t tcon = sfr_[at(sfr::TCON)];
  const std::uint8_t scon = sfr_[at(sfr::SCON)];
  unsigned requests = 0;
  if ((tcon & tcon_ie0) != 0) requests |= 0x01;
  if ((tcon & tcon_tf0) != 0) requests |= 0x02;
  if ((tcon & tcon_ie1) != 0) requests |= 0x04;
  if ((tcon & tcon_tf1) != 0) requests |= 0x08;
  if ((scon & (scon_ri | scon_ti)) != 0) requests |= 0x10;
  if (derivative_ == Derivative::i8052 && (sfr_[at(sfr::T2CON)] & (t2_tf2 | t2_exf2)) != 0) {
    requests |= 0x20;
  }
  requests &= ie & 0x3Fu;
  if (requests == 0) return false;
  // A high-priority request interrupts anything but a high-priority routine; a low-priority
  // one waits for every routine to return.
  const unsigned high = requests & sfr_[at(sfr::IP)];
  unsigned chosen = 0;
  unsigned level = 0;
  if (high != 0 && (in_progress_ & 2u) == 0) {
    chosen = high;
    level = 1;
  } else if (in_progress_ == 0) {
    chosen = requests;
  } else {
    return false;
  }
  const int source = std::countr_zero(chosen);
  std::uint8_t& tcon_ref = sfr_[at(sfr::TCON)];
  switch (source) {
    case 0:
      if ((tcon & tcon_it0) != 0) tcon_ref &= static_cast<std::uint8_t>(~tcon_ie0);
      break;
    case 1:
      tcon_ref &= static_cast<std::uint8_t>(~tcon_tf0);
      break;
    case 2:
      if ((tcon & tcon_it1) != 0) tcon_ref &= static_cast<std::uint8_t>(~tcon_ie1);
      break;
    case 3:
      tcon_ref &= static_cast<std::uint8_t>(~tcon_tf1);
      break;
    default:
      break;  // the serial port's and timer 2's flags are the routine's to clear
  }
  push(byte(pc_));
  push(byte(pc_ >> 8));
  pc_ = vectors[source];
  in_progress_ |= 1u << level;
  idle_ = false;
  sfr_[at(sfr::PCON)] &= static_cast<std::uint8_t>(~pcon_idl);
  ++interrupts_accepted_;
  return true;
}

// Nothing counts, shifts or divides: no timer runs, the UART has no frame under way or
// waiting, and mode 2's free-running divider is not in use. Time then only adds up.
[[gnu::always_inline]] inline bool Simulator::peripherals_quiet() const {
  return (sfr_[at(sfr::TCON)] & (tcon_tr0 | tcon_tr1)) == 0 && (sfr_[at(sfr::TMOD)] & 3u) != 3 &&
         (sfr_[at(sfr::T2CON)] & t2_tr2) == 0 && !tx_busy_ && !rx_busy_ &&
         rx_next_ == rx_queue_.size() && t1_edge_overflows_ == 0 &&
         (sfr_[at(sfr::SCON)] & 0xC0u) != 0x80;
}

void Simulator::advance(unsigned machine_cycles) {
  cycles_ += machine_cycles;
  const std::uint8_t tcon = sfr_[at(sfr::TCON)];
  const std::uint8_t tmod = sfr_[at(sfr::TMOD)];
  unsigned t1_overflows = 0;
  // Timer 0 in mode 3 lends TR1 to TH0 and timer 1 runs on, so look at the timers whenever
  // either run bit is set or timer 0 is in mode 3.
  if ((tcon & (tcon_tr0 | tcon_tr1)) != 0 || (tmod & 0x03) == 3 || t1_edge_overflows_ != 0) {
    t1_overflows = advance_timer01(machine_cycles);
  }
  unsigned t2_overflows = 0;
  const std::uint8_t t2con = sfr_[at(sfr::T2CON)];
  if (derivative_ == Derivative::i8052 && (t2con & (t2_tr2 | t2_ct2)) == t2_tr2) {
    // As a baud-rate generator timer 2 counts every second oscillator period.
    const bool baud = (t2con & (t2_rclk | t2_tclk)) != 0;
    t2_overflows = advance_timer2(baud ? machine_cycles * 6 : machine_cycles);
  }

  const std::uint8_t scon = sfr_[at(sfr::SCON)];
  const bool receiving = rx_busy_ || ((scon & scon_ren) != 0 && rx_next_ < rx_queue_.size() &&
                                      ((scon >> 6) != 0 || (scon & scon_ri) == 0));
  const bool smod = (sfr_[at(sfr::PCON)] & pcon_smod) != 0;
  const unsigned mode = scon >> 6;
  if (mode == 1 || mode == 3) {
    unsigned t1_ticks = t1_overflows;
    if (!smod && t1_overflows != 0) {
      t1_ticks = (t1_overflows + (smod_half_ ? 1u : 0u)) / 2;
      smod_half_ = ((t1_overflows + (smod_half_ ? 1u : 0u)) & 1u) != 0;
    }
    const unsigned tx_ticks = (t2con & t2_tclk) != 0 ? t2_overflows : t1_ticks;
    const unsigned rx_ticks = (t2con & t2_rclk) != 0 ? t2_overflows : t1_ticks;
    if (tx_ticks != 0) transmit_ticks(tx_ticks);
    if (receiving && rx_ticks != 0) receive_ticks(rx_ticks);
    return;
  }
  if (mode == 0) {
    if (tx_busy_) transmit_ticks(machine_cycles * ticks_per_bit);  // a bit per machine cycle
    if (receiving) receive_ticks(machine_cycles * ticks_per_bit);
    return;
  }
  // fosc/64, or fosc/32 with SMOD: a sixteenth of a bit every 4 (or 2) periods.
  mode2_clocks_ += machine_cycles * 12;
  const unsigned per_tick = smod ? 2 : 4;
  const unsigned ticks = mode2_clocks_ / per_tick;
  mode2_clocks_ %= per_tick;
  transmit_ticks(ticks);
  if (receiving) receive_ticks(ticks);
}

bool Simulator::timer0_runs() const {
  const std::uint8_t tmod = sfr_[at(sfr::TMOD)];
  return (sfr_[at(sfr::TCON)] & tcon_tr0) != 0 &&
         ((tmod & 0x08) == 0 || (port_pins(3) & pin_int0) != 0);
}

// With timer 0 in mode 3, TR1 belongs to TH0 and timer 1 runs unless it is in mode 3 itself.
bool Simulator::timer1_runs() const {
  const std::uint8_t tmod = sfr_[at(sfr::TMOD)];
  const bool on =
      (tmod & 0x03) == 3 ? (tmod & 0x30) != 0x30 : (sfr_[at(sfr::TCON)] & tcon_tr1) != 0;
  return on && ((tmod & 0x80) == 0 || (port_pins(3) & pin_int1) != 0);
}

unsigned Simulator::count_in_mode(std::uint8_t tl_address, std::uint8_t th_address, unsigned mode,
                                  unsigned counts) {
  std::uint8_t& tl = sfr_[at(tl_address)];
  std::uint8_t& th = sfr_[at(th_address)];
  switch (mode) {
    case 0: {  // 13 bits: TH above the low five bits of TL
      const unsigned count = ((th << 5) | (tl & 0x1Fu)) + counts;
      tl = static_cast<std::uint8_t>((tl & 0xE0u) | (count & 0x1Fu));
      th = byte(count >> 5);
      return count >> 13;
    }
    case 1: {
      const unsigned count = ((th << 8) | tl) + counts;
      tl = byte(count);
      th = byte(count >> 8);
      return count >> 16;
    }
    case 2: {  // TL reloads from TH as it overflows
      unsigned count = tl + counts;
      unsigned overflows = 0;
      while (count > 0xFF) {
        count = count - 0x100 + th;
        ++overflows;
      }
      tl = byte(count);
      return overflows;
    }
    default:
      return 0;
  }
}

void Simulator::count_timer0(unsigned counts) {
  unsigned overflows = 0;
  if ((sfr_[at(sfr::TMOD)] & 3u) == 3) {
    const unsigned count = sfr_[at(sfr::TL0)] + counts;
    sfr_[at(sfr::TL0)] = byte(count);
    overflows = count >> 8;
  } else {
    overflows = count_in_mode(sfr::TL0, sfr::TH0, sfr_[at(sfr::TMOD)] & 3u, counts);
  }
  if (overflows != 0) sfr_[at(sfr::TCON)] |= tcon_tf0;
}

unsigned Simulator::count_timer1(unsigned counts) {
  const std::uint8_t tmod = sfr_[at(sfr::TMOD)];
  const unsigned overflows = count_in_mode(sfr::TL1, sfr::TH1, (tmod >> 4) & 3u, counts);
  if (overflows != 0 && (tmod & 0x03) != 3) sfr_[at(sfr::TCON)] |= tcon_tf1;
  return overflows;
}

unsigned Simulator::advance_timer01(unsigned machine_cycles) {
  const std::uint8_t tmod = sfr_[at(sfr::TMOD)];
  // A timer counts machine cycles with its C/T bit clear, and edges on its pin with it set.
  if ((tmod & 0x04) == 0 && timer0_runs()) count_timer0(machine_cycles);
  if ((tmod & 0x03) == 3 && (sfr_[at(sfr::TCON)] & tcon_tr1) != 0) {
    const unsigned th0 = sfr_[at(sfr::TH0)] + machine_cycles;
    sfr_[at(sfr::TH0)] = byte(th0);
    if (th0 > 0xFF) sfr_[at(sfr::TCON)] |= tcon_tf1;
  }
  unsigned overflows = t1_edge_overflows_;
  t1_edge_overflows_ = 0;
  if ((tmod & 0x40) == 0 && timer1_runs()) overflows += count_timer1(machine_cycles);
  return overflows;
}

unsigned Simulator::advance_timer2(unsigned counts) {
  std::uint8_t& t2con = sfr_[at(sfr::T2CON)];
  const bool baud = (t2con & (t2_rclk | t2_tclk)) != 0;
  const bool reloads = baud || (t2con & t2_cprl2) == 0;
  const unsigned reload = (sfr_[at(sfr::RCAP2H)] << 8) | sfr_[at(sfr::RCAP2L)];
  unsigned count = ((sfr_[at(sfr::TH2)] << 8) | sfr_[at(sfr::TL2)]) + counts;
  unsigned overflows = 0;
  while (count > 0xFFFF) {
    count = count - 0x10000 + (reloads ? reload : 0);
    ++overflows;
  }
  sfr_[at(sfr::TL2)] = byte(count);
  sfr_[at(sfr::TH2)] = byte(count >> 8);
  if (overflows != 0 && !baud) t2con |= t2_tf2;
  return overflows;
}

void Simulator::transmit_ticks(unsigned ticks) {
  const unsigned total = tx_divider_ + ticks;
  const unsigned rollovers = total / ticks_per_bit;
  tx_divider_ = total % ticks_per_bit;
  if (!tx_busy_ || rollovers == 0) return;
  if (rollovers < tx_rollovers_left_) {
    tx_rollovers_left_ -= rollovers;
    return;
  }
  tx_busy_ = false;
  tx_rollovers_left_ = 0;
  tx_output_.push_back(static_cast<char>(tx_byte_));
  sfr_[at(sfr::SCON)] |= scon_ti;
}

void Simulator::receive_ticks(unsigned ticks) {
  if (!rx_busy_) start_reception();
  if (!rx_busy_) return;
  if (ticks >= rx_ticks_left_) {
    finish_reception();
  } else {
    rx_ticks_left_ -= ticks;
  }
}

void Simulator::start_reception() {
  const std::uint8_t scon = sfr_[at(sfr::SCON)];
  const unsigned mode = scon >> 6;
  if ((scon & scon_ren) == 0 || rx_next_ >= rx_queue_.size()) return;
  // Mode 0 shifts a byte in only when the program asks for it: REN set with RI clear.
  if (mode == 0 && (scon & scon_ri) != 0) return;
  rx_busy_ = true;
  rx_ticks_left_ = mode == 0 ? rx_ticks_mode0 : mode == 1 ? rx_ticks_mode1 : rx_ticks_mode23;
}

void Simulator::finish_reception() {
  std::uint8_t& scon = sfr_[at(sfr::SCON)];
  rx_busy_ = false;
  const auto value = static_cast<std::uint8_t>(rx_queue_[rx_next_++]);
  const unsigned mode = scon >> 6;
  // A frame that ends while RI is still set is lost; with SM2 set a frame counts only when
  // its stop bit (mode 1) or ninth bit (modes 2, 3) is 1, which it always is here.
  if ((scon & scon_ri) != 0) return;
  sbuf_rx_ = value;
  if (mode != 0) scon |= scon_rb8;
  scon |= scon_ri;
}

[[gnu::always_inline]] inline void Simulator::execute(std::uint8_t opcode) {
  switch (opcode) {
#define TARVIK_RI_CASES(base) \
  case base:                  \
  case base + 1
#define TARVIK_RN_CASES(base) \
  case base:                  \
  case base + 1:              \
  case base + 2:              \
  case base + 3:              \
  case base + 4:              \
  case base + 5:              \
  case base + 6:              \
  case base + 7
#define TARVIK_PAGE_CASES(base) \
  case base:                    \
  case base + 0x20:             \
  case base + 0x40:             \
  case base + 0x60:             \
  case base + 0x80:             \
  case base + 0xA0:             \
  case base + 0xC0:             \
  case base + 0xE0
    case 0x00:  // NOP
      break;
      TARVIK_PAGE_CASES(0x01) : {  // AJMP addr11
        const std::uint8_t low = fetch();
        pc_ = static_cast<std::uint16_t>((pc_ & 0xF800u) | ((opcode & 0xE0u) << 3) | low);
        break;
      }
      TARVIK_PAGE_CASES(0x11) : {  // ACALL addr11
        const std::uint8_t low = fetch();
        push(byte(pc_));
        push(byte(pc_ >> 8));
        pc_ = static_cast<std::uint16_t>((pc_ & 0xF800u) | ((opcode & 0xE0u) << 3) | low);
        break;
      }
    case 0x02: {  // LJMP addr16
      const std::uint8_t high = fetch();
      const std::uint8_t low = fetch();
      pc_ = static_cast<std::uint16_t>(high << 8 | low);
      break;
    }
    case 0x12: {  // LCALL addr16
      const std::uint8_t high = fetch();
      const std::uint8_t low = fetch();
      push(byte(pc_));
      push(byte(pc_ >> 8));
      pc_ = static_cast<std::uint16_t>(high << 8 | low);
      break;
    }
    case 0x22:    // RET
    case 0x32: {  // RETI
      const std::uint8_t high = pop();
      const std::uint8_t low = pop();
      pc_ = static_cast<std::uint16_t>(high << 8 | low);
      if (opcode == 0x32) {
        in_progress_ &= (in_progress_ & 2u) != 0 ? 1u : 0u;
        hold_interrupts_ = true;
      }
      break;
    }
    case 0x03:  // RR A
      acc() = byte((acc() >> 1) | (acc() << 7));
      break;
    case 0x13: {  // RRC A
      const bool cy = (acc() & 1u) != 0;
      acc() = byte((acc() >> 1) | (carry() ? 0x80u : 0u));
      set_carry(cy);
      break;
    }
    case 0x23:  // RL A
      acc() = byte((acc() << 1) | (acc() >> 7));
      break;
    case 0x33: {  // RLC A
      const bool cy = (acc() & 0x80u) != 0;
      acc() = byte((acc() << 1) | (carry() ? 1u : 0u));
      set_carry(cy);
      break;
    }
    case 0x04:  // INC A
      acc() = byte(acc() + 1u);
      break;
    case 0x05: {  // INC direct
      const std::uint8_t address = fetch();
      write_direct(address, byte(read_direct_latch(address) + 1u));
      break;
    }
      TARVIK_RI_CASES(0x06) : {  // INC @Ri
        const std::uint8_t address = reg(opcode & 1u);
        set_iram(address, byte(iram(address) + 1u));
        break;
      }
      TARVIK_RN_CASES(0x08)
          :  // INC Rn
            ++reg(opcode);
      break;
    case 0x14:  // DEC A
      acc() = byte(acc() - 1u);
      break;
    case 0x15: {  // DEC direct
      const std::uint8_t address = fetch();
      write_direct(address, byte(read_direct_latch(address) - 1u));
      break;
    }
      TARVIK_RI_CASES(0x16) : {  // DEC @Ri
        const std::uint8_t address = reg(opcode & 1u);
        set_iram(address, byte(iram(address) - 1u));
        break;
      }
      TARVIK_RN_CASES(0x18)
          :  // DEC Rn
            --reg(opcode);
      break;
    case 0x10: {  // JBC bit,rel
      const std::uint8_t bit = fetch();
      const std::uint8_t offset = fetch();
      const auto address = static_cast<std::uint8_t>(bit < 0x80 ? 0x20 + (bit >> 3) : bit & 0xF8);
      if (((read_direct_latch(address) >> (bit & 7u)) & 1u) != 0) {
        write_bit(bit, false);
        relative_jump(offset);
      }
      break;
    }
    case 0x20: {  // JB bit,rel
      const std::uint8_t bit = fetch();
      const std::uint8_t offset = fetch();
      if (read_bit(bit)) relative_jump(offset);
      break;
    }
    case 0x30: {  // JNB bit,rel
      const std::uint8_t bit = fetch();
      const std::uint8_t offset = fetch();
      if (!read_bit(bit)) relative_jump(offset);
      break;
    }
    case 0x40: {  // JC rel
      const std::uint8_t offset = fetch();
      if (carry()) relative_jump(offset);
      break;
    }
    case 0x50: {  // JNC rel
      const std::uint8_t offset = fetch();
      if (!carry()) relative_jump(offset);
      break;
    }
    case 0x60: {  // JZ rel
      const std::uint8_t offset = fetch();
      if (acc() == 0) relative_jump(offset);
      break;
    }
    case 0x70: {  // JNZ rel
      const std::uint8_t offset = fetch();
      if (acc() != 0) relative_jump(offset);
      break;
    }
    case 0x80: {  // SJMP rel
      const std::uint8_t offset = fetch();
      relative_jump(offset);
      break;
    }
    case 0x73:  // JMP @A+DPTR
      pc_ = static_cast<std::uint16_t>(acc() + dptr());
      break;
    case 0x24:  // ADD A,#data
      add(fetch(), 0);
      break;
    case 0x25:  // ADD A,direct
      add(read_direct(fetch()), 0);
      break;
      TARVIK_RI_CASES(0x26)
          :  // ADD A,@Ri
            add(iram(reg(opcode & 1u)), 0);
      break;
      TARVIK_RN_CASES(0x28)
          :  // ADD A,Rn
            add(reg(opcode), 0);
      break;
    case 0x34:  // ADDC A,#data
      add(fetch(), carry() ? 1 : 0);
      break;
    case 0x35:  // ADDC A,direct
      add(read_direct(fetch()), carry() ? 1 : 0);
      break;
      TARVIK_RI_CASES(0x36)
          :  // ADDC A,@Ri
            add(iram(reg(opcode & 1u)), carry() ? 1 : 0);
      break;
      TARVIK_RN_CASES(0x38)
          :  // ADDC A,Rn
            add(reg(opcode), carry() ? 1 : 0);
      break;
    case 0x94:  // SUBB A,#data
      subtract(fetch());
      break;
    case 0x95:  // SUBB A,direct
      subtract(read_direct(fetch()));
      break;
      TARVIK_RI_CASES(0x96)
          :  // SUBB A,@Ri
            subtract(iram(reg(opcode & 1u)));
      break;
      TARVIK_RN_CASES(0x98)
          :  // SUBB A,Rn
            subtract(reg(opcode));
      break;
    case 0x42: {  // ORL direct,A
      const std::uint8_t address = fetch();
      write_direct(address, read_direct_latch(address) | acc());
      break;
    }
    case 0x43: {  // ORL direct,#data
      const std::uint8_t address = fetch();
      const std::uint8_t value = fetch();
      write_direct(address, read_direct_latch(address) | value);
      break;
    }
    case 0x44:  // ORL A,#data
      acc() |= fetch();
      break;
    case 0x45:  // ORL A,direct
      acc() |= read_direct(fetch());
      break;
      TARVIK_RI_CASES(0x46)
          :  // ORL A,@Ri
            acc() |= iram(reg(opcode & 1u));
      break;
      TARVIK_RN_CASES(0x48)
          :  // ORL A,Rn
            acc() |= reg(opcode);
      break;
    case 0x52: {  // ANL direct,A
      const std::uint8_t address = fetch();
      write_direct(address, read_direct_latch(address) & acc());
      break;
    }
    case 0x53: {  // ANL direct,#data
      const std::uint8_t address = fetch();
      const std::uint8_t value = fetch();
      write_direct(address, read_direct_latch(address) & value);
      break;
    }
    case 0x54:  // ANL A,#data
      acc() &= fetch();
      break;
    case 0x55:  // ANL A,direct
      acc() &= read_direct(fetch());
      break;
      TARVIK_RI_CASES(0x56)
          :  // ANL A,@Ri
            acc() &= iram(reg(opcode & 1u));
      break;
      TARVIK_RN_CASES(0x58)
          :  // ANL A,Rn
            acc() &= reg(opcode);
      break;
    case 0x62: {  // XRL direct,A
      const std::uint8_t address = fetch();
      write_direct(address, read_direct_latch(address) ^ acc());
      break;
    }
    case 0x63: {  // XRL direct,#data
      const std::uint8_t address = fetch();
      const std::uint8_t value = fetch();
      write_direct(address, read_direct_latch(address) ^ value);
      break;
    }
    case 0x64:  // XRL A,#data
      acc() ^= fetch();
      break;
    case 0x65:  // XRL A,direct
      acc() ^= read_direct(fetch());
      break;
      TARVIK_RI_CASES(0x66)
          :  // XRL A,@Ri
            acc() ^= iram(reg(opcode & 1u));
      break;
      TARVIK_RN_CASES(0x68)
          :  // XRL A,Rn
            acc() ^= reg(opcode);
      break;
    case 0x72:  // ORL C,bit
      if (read_bit(fetch())) set_carry(true);
      break;
    case 0xA0:  // ORL C,/bit
      if (!read_bit(fetch())) set_carry(true);
      break;
    case 0x82:  // ANL C,bit
      if (!read_bit(fetch())) set_carry(false);
      break;
    case 0xB0:  // ANL C,/bit
      if (read_bit(fetch())) set_carry(false);
      break;
    case 0xA2:  // MOV C,bit
      set_carry(read_bit(fetch()));
      break;
    case 0x92:  // MOV bit,C
      write_bit(fetch(), carry());
      break;
    case 0xB2: {  // CPL bit
      const std::uint8_t bit = fetch();
      const auto address = static_cast<std::uint8_t>(bit < 0x80 ? 0x20 + (bit >> 3) : bit & 0xF8);
      write_bit(bit, ((read_direct_latch(address) >> (bit & 7u)) & 1u) == 0);
      break;
    }
    case 0xC2:  // CLR bit
      write_bit(fetch(), false);
      break;
    case 0xD2:  // SETB bit
      write_bit(fetch(), true);
      break;
    case 0xB3:  // CPL C
      set_carry(!carry());
      break;
    case 0xC3:  // CLR C
      set_carry(false);
      break;
    case 0xD3:  // SETB C
      set_carry(true);
      break;
    case 0x74:  // MOV A,#data
      acc() = fetch();
      break;
    case 0x75: {  // MOV direct,#data
      const std::uint8_t address = fetch();
      write_direct(address, fetch());
      break;
    }
      TARVIK_RI_CASES(0x76) : {  // MOV @Ri,#data
        const std::uint8_t value = fetch();
        set_iram(reg(opcode & 1u), value);
        break;
      }
      TARVIK_RN_CASES(0x78)
          :  // MOV Rn,#data
            reg(opcode) = fetch();
      break;
    case 0x83: {  // MOVC A,@A+PC
      acc() = code_[static_cast<std::uint16_t>(acc() + pc_)];
      break;
    }
    case 0x93:  // MOVC A,@A+DPTR
      acc() = code_[static_cast<std::uint16_t>(acc() + dptr())];
      break;
    case 0x84: {  // DIV AB
      const std::uint8_t divisor = sfr_[at(sfr::B)];
      std::uint8_t psw = sfr_[at(sfr::PSW)] & static_cast<std::uint8_t>(~(psw_cy | psw_ov));
      if (divisor == 0) {
        psw |= psw_ov;  // A and B are left as they were: the chip defines no result
      } else {
        const std::uint8_t dividend = acc();
        acc() = static_cast<std::uint8_t>(dividend / divisor);
        sfr_[at(sfr::B)] = static_cast<std::uint8_t>(dividend % divisor);
      }
      sfr_[at(sfr::PSW)] = psw;
      break;
    }
    case 0xA4: {  // MUL AB
      const unsigned product = unsigned{acc()} * sfr_[at(sfr::B)];
      std::uint8_t psw = sfr_[at(sfr::PSW)] & static_cast<std::uint8_t>(~(psw_cy | psw_ov));
      if (product > 0xFF) psw |= psw_ov;
      sfr_[at(sfr::PSW)] = psw;
      acc() = byte(product);
      sfr_[at(sfr::B)] = byte(product >> 8);
      break;
    }
    case 0x85: {  // MOV direct,direct: the source comes first in the code
      const std::uint8_t source = fetch();
      const std::uint8_t destination = fetch();
      write_direct(destination, read_direct(source));
      break;
    }
      TARVIK_RI_CASES(0x86) : {  // MOV direct,@Ri
        write_direct(fetch(), iram(reg(opcode & 1u)));
        break;
      }
      TARVIK_RN_CASES(0x88)
          :  // MOV direct,Rn
            write_direct(fetch(), reg(opcode));
      break;
    case 0x90: {  // MOV DPTR,#data16
      const std::uint8_t high = fetch();
      const std::uint8_t low = fetch();
      sfr_[at(sfr::DPH)] = high;
      sfr_[at(sfr::DPL)] = low;
      break;
    }
    case 0xA3: {  // INC DPTR
      const auto value = static_cast<std::uint16_t>(dptr() + 1u);
      sfr_[at(sfr::DPH)] = byte(value >> 8);
      sfr_[at(sfr::DPL)] = byte(value);
      break;
    }
      TARVIK_RI_CASES(0xA6) : {  // MOV @Ri,direct
        set_iram(reg(opcode & 1u), read_direct(fetch()));
        break;
      }
      TARVIK_RN_CASES(0xA8)
          :  // MOV Rn,direct
            reg(opcode) = read_direct(fetch());
      break;
    case 0xB4: {  // CJNE A,#data,rel
      const std::uint8_t value = fetch();
      compare_jump(acc(), value);
      break;
    }
    case 0xB5: {  // CJNE A,direct,rel
      const std::uint8_t value = read_direct(fetch());
      compare_jump(acc(), value);
      break;
    }
      TARVIK_RI_CASES(0xB6) : {  // CJNE @Ri,#data,rel
        const std::uint8_t value = fetch();
        compare_jump(iram(reg(opcode & 1u)), value);
        break;
      }
      TARVIK_RN_CASES(0xB8) : {  // CJNE Rn,#data,rel
        const std::uint8_t value = fetch();
        compare_jump(reg(opcode), value);
        break;
      }
    case 0xC0:  // PUSH direct
      push(read_direct(fetch()));
      break;
    case 0xD0: {  // POP direct
      const std::uint8_t address = fetch();
      write_direct(address, pop());
      break;
    }
    case 0xC4:  // SWAP A
      acc() = byte((acc() << 4) | (acc() >> 4));
      break;
    case 0xC5: {  // XCH A,direct
      const std::uint8_t address = fetch();
      const std::uint8_t value = read_direct(address);
      write_direct(address, acc());
      acc() = value;
      break;
    }
      TARVIK_RI_CASES(0xC6) : {  // XCH A,@Ri
        const std::uint8_t address = reg(opcode & 1u);
        const std::uint8_t value = iram(address);
        set_iram(address, acc());
        acc() = value;
        break;
      }
      TARVIK_RN_CASES(0xC8) : {  // XCH A,Rn
        const std::uint8_t value = reg(opcode);
        reg(opcode) = acc();
        acc() = value;
        break;
      }
      TARVIK_RI_CASES(0xD6) : {  // XCHD A,@Ri
        const std::uint8_t address = reg(opcode & 1u);
        const std::uint8_t value = iram(address);
        set_iram(address, static_cast<std::uint8_t>((value & 0xF0u) | (acc() & 0x0Fu)));
        acc() = static_cast<std::uint8_t>((acc() & 0xF0u) | (value & 0x0Fu));
        break;
      }
    case 0xD4: {  // DA A
      unsigned value = acc();
      const std::uint8_t psw = sfr_[at(sfr::PSW)];
      bool cy = (psw & psw_cy) != 0;
      if ((value & 0x0Fu) > 9 || (psw & psw_ac) != 0) value += 0x06;
      if (value > 0xFF) cy = true;
      value &= 0xFFu;
      if ((value >> 4) > 9 || cy) value += 0x60;
      if (value > 0xFF) cy = true;
      acc() = byte(value);
      set_carry(cy);
      break;
    }
    case 0xD5: {  // DJNZ direct,rel
      const std::uint8_t address = fetch();
      const std::uint8_t offset = fetch();
      const std::uint8_t value = byte(read_direct_latch(address) - 1u);
      write_direct(address, value);
      if (value != 0) relative_jump(offset);
      break;
    }
      TARVIK_RN_CASES(0xD8) : {  // DJNZ Rn,rel
        const std::uint8_t offset = fetch();
        if (--reg(opcode) != 0) relative_jump(offset);
        break;
      }
    case 0xE0:  // MOVX A,@DPTR
      acc() = xram_[dptr()];
      break;
      TARVIK_RI_CASES(0xE2)
          :  // MOVX A,@Ri: P2 gives the high byte of the address
            acc() = xram_[static_cast<std::size_t>(sfr_[at(sfr::P2)] << 8 | reg(opcode & 1u))];
      break;
    case 0xF0:  // MOVX @DPTR,A
      xram_[dptr()] = acc();
      break;
      TARVIK_RI_CASES(0xF2)
          :  // MOVX @Ri,A
            xram_[static_cast<std::size_t>(sfr_[at(sfr::P2)] << 8 | reg(opcode & 1u))] = acc();
      break;
    case 0xE4:  // CLR A
      acc() = 0;
      break;
    case 0xF4:  // CPL A
      acc() = byte(~unsigned{acc()});
      break;
    case 0xE5:  // MOV A,direct
      acc() = read_direct(fetch());
      break;
      TARVIK_RI_CASES(0xE6)
          :  // MOV A,@Ri
            acc() = iram(reg(opcode & 1u));
      break;
      TARVIK_RN_CASES(0xE8)
          :  // MOV A,Rn
            acc() = reg(opcode);
      break;
    case 0xF5:  // MOV direct,A
      write_direct(fetch(), acc());
      break;
      TARVIK_RI_CASES(0xF6)
          :  // MOV @Ri,A
            set_iram(reg(opcode & 1u), acc());
      break;
      TARVIK_RN_CASES(0xF8)
          :  // MOV Rn,A
            reg(opcode) = acc();
      break;
    default:  // A5, which step() never executes
      break;
#undef TARVIK_RI_CASES
#undef TARVIK_RN_CASES
#undef TARVIK_PAGE_CASES
  }
}

StepEvent Simulator::step() {
  return step_inline();
}

Simulator::RunStop Simulator::run(std::uint64_t cycle_limit, const std::uint8_t* breakpoints,
                                  std::size_t serial_limit) {
  while (cycles_ < cycle_limit) {
    switch (step_inline()) {
      case StepEvent::undefined_opcode:
        return RunStop::undefined_opcode;
      case StepEvent::power_down:
        return RunStop::power_down;
      default:
        break;
    }
    if (tx_output_.size() >= serial_limit) return RunStop::serial_count;
    if (breakpoints != nullptr && breakpoints[pc_] != 0) return RunStop::breakpoint;
    // A program that ends in a jump to itself has ended when it arrives there.
    const std::uint8_t next = code_[pc_];
    if ((next == 0x80 || next == 0x02 || (next & 0x1F) == 0x01 || idle_) && halted()) {
      return RunStop::halted;
    }
  }
  return RunStop::limit;
}

}  // namespace tarvik
