#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/source_chars.h"

namespace tarvik {

/// Each byte upper-cased: only a to z change. Names are matched without regard to letter case
/// by comparing and hashing these.
inline constexpr std::array<unsigned char, 256> upper_case = [] {
  std::array<unsigned char, 256> table{};
  for (unsigned c = 0; c < 256; ++c) {
    table[c] = static_cast<unsigned char>(to_upper_ascii(static_cast<char>(c)));
  }
  return table;
}();

constexpr unsigned fold_upper(char c) {
  return upper_case[static_cast<unsigned char>(c)];
}

/// One character of the ELF hash: `folded` is the upper-cased character. The top four bits,
/// once set, are folded back into bits 4 to 7 and cleared; written without a branch, since a
/// name of more than seven characters sets them at random.
constexpr std::uint32_t elf_hash_step(std::uint32_t hash, unsigned folded) {
  hash = (hash << 4) + folded;
  const std::uint32_t top = hash & 0xF0000000u;
  return (hash ^ (top >> 24)) & 0x0FFFFFFFu;
}

/// The ELF hash of the upper-cased name.
constexpr std::uint32_t elf_hash_nocase(std::string_view name) {
  std::uint32_t hash = 0;
  for (const char c : name) hash = elf_hash_step(hash, fold_upper(c));
  return hash;
}

/// Equal without regard to letter case.
constexpr bool same_name_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold_upper(a[i]) != fold_upper(b[i])) return false;
  }
  return true;
}

}  // namespace tarvik
