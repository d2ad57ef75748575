#pragma once

#include <cstdint>
#include <string>

namespace tarvik {

/// One instruction decoded from code memory.
struct Disassembly {
  std::uint8_t length = 1;  ///< 1 to 3 bytes; 1 for the undefined opcode A5.
  std::string text;         ///< "MOV 0x89,#0x01", "SJMP 0x004B"; ".db 0xA5" for A5.
};

/// Decodes the instruction at `address` of a 64 KB code memory through the instruction-form
/// rows: the mnemonic in upper case, addresses and data in hexadecimal, branch targets as
/// absolute addresses.
Disassembly disassemble(const std::uint8_t* code, std::uint16_t address);

}  // namespace tarvik
