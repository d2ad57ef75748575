#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class Diagnostics;

/// A name of the source that is not a keyword: a label, an .equ or .flag name, or a
/// predefined register or bit name.
struct SymbolEntry {
  std::string name;             ///< Spelling of the first occurrence (predefined: upper case).
  int kind = 0;                 ///< 0 not yet defined, 1 defined.
  std::int32_t value = 0;       ///< Meaningful only while kind is 1.
  SymbolEntry* next = nullptr;  ///< Next entry of the same bucket.
  /// The name's full 32-bit hash before the bucket reduction, compared before the names so
  /// that walking a long bucket seldom compares text.
  std::uint32_t full_hash = 0;
};

/// Case-insensitive comparison by upper-case folding; the difference of the first pair of
/// characters that differ (the end of a text compares as a NUL character).
int compare_nocase(std::string_view a, std::string_view b);

/// The ELF hash of the upper-cased name.
std::uint32_t elf_hash_nocase(std::string_view name);
/// The ELF hash of the upper-cased name, modulo 1000: the name's bucket.
unsigned symbol_hash(std::string_view name);

/// The 79 predefined register and bit names, in table order.
struct PredefinedSymbol {
  std::string_view name;
  std::int32_t value;
};
extern const std::array<PredefinedSymbol, 79> predefined_symbols;

/// 1000 buckets of entries chained through `next`, with move to front on every lookup.
/// Entries live as long as the table; their addresses never change. A table that comes to
/// hold more entries than buckets (a large program) doubles its buckets, so that a lookup
/// stays a walk of one or two entries; doubling splits each bucket in two and keeps the
/// order of its entries.
class SymbolTable {
 public:
  static constexpr unsigned bucket_count = 1000;
  static constexpr std::size_t max_load = 1;

  SymbolTable() = default;
  SymbolTable(const SymbolTable&) = delete;
  SymbolTable& operator=(const SymbolTable&) = delete;

  /// Links the predefined names into their buckets, each at the head.
  void load_predefined_symbols();
  /// Returns the entry for `name`, creating an undefined one when there is none.
  SymbolEntry& intern_symbol(std::string_view name);
  /// The first entry of bucket `b`, or nullptr.
  const SymbolEntry* bucket_head(unsigned b) const { return buckets_[b]; }
  std::size_t buckets() const { return buckets_.size(); }

 private:
  void grow();

  std::vector<SymbolEntry*> buckets_ = std::vector<SymbolEntry*>(bucket_count);
  std::deque<SymbolEntry> entries_;
};

}  // namespace tarvik
