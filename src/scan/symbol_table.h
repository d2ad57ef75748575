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

/// A name of the source that is not a keyword: a label, an .equ or .flag name, or a
/// predefined register or bit name.
struct SymbolEntry {
  /// Spelling of the first occurrence (predefined: upper case), held by the table.
  std::string_view name;
  /// Next entry of the same bucket, as `SymbolTable::bucket_head` last linked them; the table
  /// keeps a bucket's order in its own array, so lookups never follow or write this.
  SymbolEntry* next = nullptr;
  std::int32_t value = 0;  ///< Meaningful only once defined.
  bool defined = false;    ///< Set by a label, .equ or .flag (predefined names start so).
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

/// 1000 buckets of entries, each bucket in the order of last use (move to front on every
/// lookup). Entries live as long as the table; their addresses never change. A table that
/// comes to hold more than two entries a bucket (a large program) doubles its buckets, so that
/// a bucket stays within the cache line that holds it; doubling splits each bucket in two and
/// keeps the order of its entries.
///
/// A bucket is one cache line that holds the full hash and the address of each of its first
/// five entries, side by side: a lookup compares hashes there and reads an entry only for a
/// name whose hash matches, so finding a name, or learning that it is new, touches the
/// bucket's line and at most the line of the entry found. A bucket of more than five entries
/// goes on in nodes of the same shape.
class SymbolTable {
 public:
  static constexpr unsigned bucket_count = 1000;
  static constexpr std::size_t max_load = 2;

  SymbolTable() = default;
  SymbolTable(const SymbolTable&) = delete;
  SymbolTable& operator=(const SymbolTable&) = delete;

  /// Puts the predefined names into their buckets, each at the head.
  void load_predefined_symbols();
  /// Returns the entry for `name`, creating an undefined one when there is none. The table
  /// keeps its own copy of a new name.
  SymbolEntry& intern_symbol(std::string_view name) {
    return intern_symbol(name, elf_hash_nocase(name));
  }
  /// The same, for a caller that has the name's elf_hash_nocase already.
  SymbolEntry& intern_symbol(std::string_view name, std::uint32_t hash);
  /// The first entry of bucket `b`, or nullptr; links the bucket's entries through `next`, in
  /// the bucket's order, so that the bucket can be walked from here.
  const SymbolEntry* bucket_head(unsigned b) const;
  std::size_t buckets() const { return bucket_total_; }

 private:
  /// A bucket, or a bucket's continuation: the entries' full hashes and addresses in the
  /// order of last use, the unused slots at the end with no entry.
  struct alignas(64) BucketNode {
    static constexpr std::size_t slots = 5;
    std::array<std::uint32_t, slots> hash{};
    /// 1 + the index in `overflow_` of the node that goes on with this bucket, or 0.
    std::uint32_t more = 0;
    std::array<SymbolEntry*, slots> entry{};
  };
  static_assert(sizeof(BucketNode) == 64, "a bucket is one cache line");

  /// Walks the slots of one bucket from its front, adding continuation nodes as it goes.
  class Cursor;
  friend class Cursor;

  /// hash % buckets() for a table doubled `doublings` times. The bucket count is 1000 times 2
  /// to that power, so the remainder is that of the hash's upper bits by 1000 (a constant
  /// divisor, which compiles to a multiplication) with the low `doublings` bits appended.
  static std::size_t bucket_index(std::uint32_t hash, unsigned doublings) {
    const unsigned shift = doublings & 31u;
    const std::uint32_t low_mask = (std::uint32_t{1} << shift) - 1u;
    return (static_cast<std::size_t>((hash >> shift) % bucket_count) << shift) | (hash & low_mask);
  }
  /// Puts `hash` and `entry` at the front of bucket `b`, moving the entries before
  /// `position` one place back: with `position` that of an entry of the bucket, that entry
  /// leaves its place; with the bucket's entry count, the bucket grows by one.
  /// A new entry for `name` at the front of bucket `b`, which holds `count` entries.
  SymbolEntry& insert_new(std::size_t b, std::size_t count, std::string_view name,
                          std::uint32_t hash);
  /// put_at_front for a position within the bucket's own node.
  static void shift_in(BucketNode& node, std::size_t position, std::uint32_t hash,
                       SymbolEntry* entry) {
    for (std::size_t p = position; p > 0; --p) {
      node.hash[p] = node.hash[p - 1];
      node.entry[p] = node.entry[p - 1];
    }
    node.hash[0] = hash;
    node.entry[0] = entry;
  }
  void put_at_front(std::size_t b, std::size_t position, std::uint32_t hash, SymbolEntry* entry);
  /// A new undefined entry for `name`, followed by a copy of the name; its address never changes.
  SymbolEntry& add_entry(std::string_view name);
  void grow();

  /// The buckets; every node is written before use (a doubling writes each one of the new
  /// array), so that none is cleared twice.
  std::unique_ptr<BucketNode[]> buckets_ = std::make_unique<BucketNode[]>(bucket_count);
  std::size_t bucket_total_ = bucket_count;
  std::vector<BucketNode> overflow_;
  unsigned doublings_ = 0;
  std::size_t entry_count_ = 0;
  /// Entries live in blocks that are never moved or freed before the table, each entry
  /// followed by its name's characters: comparing a name reads the entry's own cache lines.
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* free_ = nullptr;  ///< The last block's first unused byte...
  std::size_t room_ = 0;       ///< ...and the count of unused ones from there.
};

}  // namespace tarvik
