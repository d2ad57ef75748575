#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace tarvik {

class Diagnostics;

/// A name of the source that is not a keyword: a label, an .equ or .flag name, or a
/// predefined register or bit name.
struct SymbolEntry {
  std::string name;            ///< Spelling of the first occurrence (predefined: upper case).
  int kind = 0;                ///< 0 not yet defined, 1 defined.
  std::int32_t value = 0;      ///< Meaningful only while kind is 1.
  SymbolEntry* next = nullptr; ///< Next entry of the same bucket.
};

/// Case-insensitive comparison by upper-case folding; the difference of the first pair of
/// characters that differ (the end of a text compares as a NUL character).
int compare_nocase(std::string_view a, std::string_view b);

/// The ELF hash of the upper-cased name, modulo 1000.
unsigned symbol_hash(std::string_view name);

/// The 79 predefined register and bit names, in table order.
struct PredefinedSymbol {
  std::string_view name;
  std::int32_t value;
};
extern const std::array<PredefinedSymbol, 79> predefined_symbols;

/// 1000 buckets of entries chained through `next`, with move to front on every lookup.
/// Entries live as long as the table; their addresses never change.
class SymbolTable {
 public:
  static constexpr unsigned bucket_count = 1000;

  SymbolTable() = default;
  SymbolTable(const SymbolTable&) = delete;
  SymbolTable& operator=(const SymbolTable&) = delete;

  /// Links the predefined names into their buckets, each at the head.
  void load_predefined_symbols();
  /// Returns the entry for `name`, creating an undefined one when there is none.
  SymbolEntry& intern_symbol(std::string_view name);
  /// The first entry of bucket `b`, or nullptr.
  const SymbolEntry* bucket_head(unsigned b) const { return buckets_[b]; }

 private:
  std::array<SymbolEntry*, bucket_count> buckets_{};
  std::deque<SymbolEntry> entries_;
};

}  // namespace tarvik
