#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "scan/name_hash.h"

namespace tarvik {

class Diagnostics;

/// What gave a symbol its value last.
enum class SymbolKind : std::uint8_t { none, predefined, label, equ, flag };

/// A name of the source that is not a keyword: a label, an .equ or .flag name, or a
/// predefined register or bit name.
struct SymbolEntry {
  /// Spelling of the first occurrence (predefined: upper case), held by the table.
  std::string_view name;
  SymbolEntry* next = nullptr;  ///< Next entry of the same bucket.
  std::int32_t value = 0;       ///< Meaningful only once defined.
  /// The name's full 32-bit hash before the bucket reduction, compared before the names so
  /// that walking a long bucket seldom compares text.
  std::uint32_t full_hash = 0;
  /// What defined the name: none until a label, .equ or .flag does (predefined names start
  /// defined).
  SymbolKind kind = SymbolKind::none;
  /// Where the definition that set the value stands: the file's number (0 for the main
  /// source) and its line.
  std::uint16_t file = 0;
  std::int32_t line = 0;

  bool defined() const { return kind != SymbolKind::none; }
};

/// Case-insensitive comparison by upper-case folding; the difference of the first pair of
/// characters that differ (the end of a text compares as a NUL character).
int compare_nocase(std::string_view a, std::string_view b);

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
  /// Enters `name`, which the table does not hold yet, defined by `kind` with `value`, at
  /// the head of its bucket: the predefined names, and those defined before the first line.
  SymbolEntry& define_new(std::string_view name, std::int32_t value, SymbolKind kind);
  /// Returns the entry for `name`, creating an undefined one when there is none. The table
  /// keeps its own copy of a new name.
  SymbolEntry& intern_symbol(std::string_view name) {
    return intern_symbol(name, elf_hash_nocase(name));
  }
  /// The same, for a caller that has the name's elf_hash_nocase already.
  SymbolEntry& intern_symbol(std::string_view name, std::uint32_t hash);
  /// The first entry of bucket `b`, or nullptr.
  const SymbolEntry* bucket_head(unsigned b) const { return buckets_[b]; }
  std::size_t buckets() const { return buckets_.size(); }

 private:
  /// hash % buckets(). The bucket count is 1000 times 2 to the power `doublings_`, so the
  /// remainder is that of the hash's upper bits by 1000 (a constant divisor, which compiles
  /// to a multiplication) with the low `doublings_` bits of the hash appended.
  std::size_t bucket_index(std::uint32_t hash) const {
    const unsigned shift = doublings_ & 31u;
    const std::uint32_t low_mask = (std::uint32_t{1} << shift) - 1u;
    return (static_cast<std::size_t>((hash >> shift) % bucket_count) << shift) | (hash & low_mask);
  }
  /// A new undefined entry for `name`, followed by a copy of the name, whose `next` is
  /// `next`; its address never changes.
  SymbolEntry& add_entry(std::string_view name, std::uint32_t hash, SymbolEntry* next);
  void grow();

  std::vector<SymbolEntry*> buckets_ = std::vector<SymbolEntry*>(bucket_count);
  unsigned doublings_ = 0;
  std::size_t entry_count_ = 0;
  /// Entries live in blocks that are never moved or freed before the table, each entry
  /// followed by its name's characters: comparing a name reads the entry's own cache lines.
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* free_ = nullptr;  ///< The last block's first unused byte...
  std::size_t room_ = 0;       ///< ...and the count of unused ones from there.
};

}  // namespace tarvik
