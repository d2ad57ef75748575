#include "assemble/value_checks.h"

#include "assemble/explanations.h"
#include "base/diagnostics.h"

namespace tarvik {

// A negative value passes only when its magnitude fits in 7 bits: -128 fails.
bool in_byte_range(std::int32_t value) {
  return value >= -127 && value <= 255;
}

bool in_word_range(std::int32_t value) {
  return value >= -32767 && value <= 65535;
}

namespace {

// A byte of bit-addressable RAM (0x20..0x2F) or a register at a multiple of 8, by the low 8
// bits of its address.
bool bit_addressable(std::uint32_t low) {
  return (low & 0xF0u) == 0x20u || (low >= 0x80u && low % 8u == 0);
}

}  // namespace

bool composes_bit_address(std::int32_t byte_address) {
  return in_byte_range(byte_address) &&
         bit_addressable(static_cast<std::uint32_t>(byte_address) & 0xFFu);
}

std::int32_t compose_bit_address(std::int32_t byte_address, int bit, Diagnostics& diag,
                                 std::size_t offset) {
  if (!in_byte_range(byte_address)) {
    diag.error("Bit address exceeds 8-bits", explain_bit_range(offset, byte_address));
  }
  const auto whole = static_cast<std::uint32_t>(byte_address);
  const auto bit_number = static_cast<std::uint32_t>(bit);
  // The tests look at the low 8 bits; the arithmetic keeps the whole value, so a .flag name
  // built on a base beyond 8 bits keeps the bits above.
  const std::uint32_t low = whole & 0xFFu;
  if (bit_addressable(low)) {
    // Internal RAM 0x20..0x2F: eight bits per byte from bit address 0. A special function
    // register at a multiple of 8: its bits follow its own address.
    return static_cast<std::int32_t>((low & 0xF0u) == 0x20u ? (whole - 0x20u) * 8u + bit_number
                                                            : whole + bit_number);
  }
  diag.error("Invalid bit addressable RAM location", explain_not_bit_addressable(offset, low));
  return byte_address;
}

}  // namespace tarvik
