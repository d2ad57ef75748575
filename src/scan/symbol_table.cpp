#include "scan/symbol_table.h"

#include <algorithm>
#include <cstddef>
#include <memory>

namespace tarvik {

int compare_nocase(std::string_view a, std::string_view b) {
  // The end of either text compares as a terminator, so a text sorts before its extensions.
  for (std::size_t i = 0;; ++i) {
    const unsigned ca = i < a.size() ? fold_upper(a[i]) : 0;
    const unsigned cb = i < b.size() ? fold_upper(b[i]) : 0;
    if (ca != cb) return static_cast<int>(ca) - static_cast<int>(cb);
    if (ca == 0) return 0;
  }
}

unsigned symbol_hash(std::string_view name) {
  return elf_hash_nocase(name) % SymbolTable::bucket_count;
}

// The special function registers of the 8051 and 8052 with their byte addresses, and the named
// bits in them with their bit addresses, sorted by name.
constexpr std::array<PredefinedSymbol, 79> predefined_symbols = {{
    {"AC", 0xD6},     {"ACC", 0xE0},  {"B", 0xF0},    {"CY", 0xD7},    {"DPH", 0x83},
    {"DPL", 0x82},    {"EA", 0xAF},   {"ES", 0xAC},   {"ET0", 0xA9},   {"ET1", 0xAB},
    {"ET2", 0xAD},    {"EX0", 0xA8},  {"EX1", 0xAA},  {"EXEN2", 0xCB}, {"EXF2", 0xCE},
    {"F0", 0xD5},     {"IE", 0xA8},   {"IE0", 0x89},  {"IE1", 0x8B},   {"INT0", 0xB2},
    {"INT1", 0xB3},   {"IP", 0xB8},   {"IT0", 0x88},  {"IT1", 0x8A},   {"OV", 0xD2},
    {"P", 0xD0},      {"P0", 0x80},   {"P1", 0x90},   {"P2", 0xA0},    {"P3", 0xB0},
    {"PCON", 0x87},   {"PS", 0xBC},   {"PSW", 0xD0},  {"PT0", 0xB9},   {"PT1", 0xBB},
    {"PT2", 0xBD},    {"PX0", 0xB8},  {"PX1", 0xBA},  {"RB8", 0x9A},   {"RCAP2H", 0xCB},
    {"RCAP2L", 0xCA}, {"RCLK", 0xCD}, {"REN", 0x9C},  {"RD", 0xB7},    {"RI", 0x98},
    {"RL2", 0xC8},    {"RS0", 0xD3},  {"RS1", 0xD4},  {"RXD", 0xB0},   {"SBUF", 0x99},
    {"SCON", 0x98},   {"SM0", 0x9F},  {"SM1", 0x9E},  {"SM2", 0x9D},   {"SP", 0x81},
    {"T0", 0xB4},     {"T1", 0xB5},   {"T2", 0x90},   {"T2CON", 0xC8}, {"T2EX", 0x91},
    {"TB8", 0x9B},    {"TCLK", 0xCC}, {"TCON", 0x88}, {"TF0", 0x8D},   {"TF1", 0x8F},
    {"TF2", 0xCF},    {"TH0", 0x8C},  {"TH1", 0x8D},  {"TH2", 0xCD},   {"TI", 0x99},
    {"TL0", 0x8A},    {"TL1", 0x8B},  {"TL2", 0xCC},  {"TMOD", 0x89},  {"TR0", 0x8C},
    {"TR1", 0x8E},    {"TR2", 0xCA},  {"TXD", 0xB1},  {"WR", 0xB6},
}};

// The slot of a bucket that a cursor stands on lies in the bucket array or in the overflow
// nodes; it is named by index, since adding a node may move the overflow nodes.
class SymbolTable::Cursor {
 public:
  Cursor(BucketNode* buckets, std::vector<BucketNode>& overflow, std::size_t b)
      : buckets_(buckets), overflow_(overflow), node_(b) {}

  std::uint32_t& hash() { return node().hash[slot_]; }
  SymbolEntry*& entry() { return node().entry[slot_]; }
  /// Moves to the next slot of the bucket; false at the end of its last node.
  bool step() {
    if (++slot_ < BucketNode::slots) return true;
    if (node().more == 0) return false;
    enter(node().more - 1);
    return true;
  }
  /// Moves to the next slot of the bucket, adding a continuation node after a full last one.
  void extend() {
    if (++slot_ < BucketNode::slots) return;
    if (node().more == 0) {
      const std::size_t added = overflow_.size();
      overflow_.emplace_back();
      node().more = static_cast<std::uint32_t>(added + 1);
    }
    enter(node().more - 1);
  }

 private:
  BucketNode& node() { return in_overflow_ ? overflow_[node_] : buckets_[node_]; }
  void enter(std::size_t overflow_node) {
    node_ = overflow_node;
    slot_ = 0;
    in_overflow_ = true;
  }

  BucketNode* buckets_;
  std::vector<BucketNode>& overflow_;
  std::size_t node_;
  std::size_t slot_ = 0;
  bool in_overflow_ = false;
};

void SymbolTable::load_predefined_symbols() {
  // Each run gets its own entries: a .flag directive may give a predefined name a new value.
  for (const PredefinedSymbol& symbol : predefined_symbols) {
    const std::uint32_t hash = elf_hash_nocase(symbol.name);
    const std::size_t b = bucket_index(hash, doublings_);
    std::size_t count = 0;
    for (Cursor at(buckets_.get(), overflow_, b); at.entry() != nullptr; ++count) {
      if (!at.step()) {
        ++count;
        break;
      }
    }
    SymbolEntry& entry = add_entry(symbol.name);
    entry.defined = true;
    entry.value = symbol.value;
    put_at_front(b, count, hash, &entry);
  }
}

SymbolEntry& SymbolTable::intern_symbol(std::string_view name, std::uint32_t hash) {
  const std::size_t b = bucket_index(hash, doublings_);
  // The bucket's own line first: nearly every bucket ends within it.
  std::size_t position = 0;
  for (const BucketNode* node = &buckets_[b]; node != nullptr;
       node = node->more == 0 ? nullptr : &overflow_[node->more - 1]) {
    for (std::size_t i = 0; i < BucketNode::slots; ++i, ++position) {
      SymbolEntry* const entry = node->entry[i];
      if (entry == nullptr) return insert_new(b, position, name, hash);
      if (node->hash[i] != hash) continue;
      // Most uses of a name spell it as its first occurrence did: an exact match is tried first.
      if (entry->name != name && !same_name_nocase(entry->name, name)) continue;
      // Move to front, so that the names of a loop or a block are found at the first probe.
      if (position >= BucketNode::slots) {
        put_at_front(b, position, hash, entry);
      } else if (position != 0) {
        shift_in(buckets_[b], position, hash, entry);
      }
      return *entry;
    }
  }
  return insert_new(b, position, name, hash);
}

SymbolEntry& SymbolTable::insert_new(std::size_t b, std::size_t count, std::string_view name,
                                     std::uint32_t hash) {
  SymbolEntry& created = add_entry(name);
  if (count < BucketNode::slots) {
    shift_in(buckets_[b], count, hash, &created);
  } else {
    put_at_front(b, count, hash, &created);
  }
  if (entry_count_ > max_load * bucket_total_) grow();
  return created;
}

const SymbolEntry* SymbolTable::bucket_head(unsigned b) const {
  SymbolEntry* head = nullptr;
  SymbolEntry** link = &head;
  for (const BucketNode* node = &buckets_[b]; node != nullptr;
       node = node->more == 0 ? nullptr : &overflow_[node->more - 1]) {
    for (SymbolEntry* const entry : node->entry) {
      if (entry == nullptr) break;
      *link = entry;
      link = &entry->next;
    }
  }
  *link = nullptr;
  return head;
}

void SymbolTable::put_at_front(std::size_t b, std::size_t position, std::uint32_t hash,
                               SymbolEntry* entry) {
  // Each slot up to `position` takes what the slot before it held.
  Cursor at(buckets_.get(), overflow_, b);
  for (std::size_t p = 0;; ++p, at.extend()) {
    std::swap(hash, at.hash());
    std::swap(entry, at.entry());
    if (p == position) return;
  }
}

SymbolEntry& SymbolTable::add_entry(std::string_view name) {
  // The entry, then its name's characters, rounded up to the entry's alignment.
  constexpr std::size_t align = alignof(SymbolEntry);
  const std::size_t size = (sizeof(SymbolEntry) + name.size() + align - 1) / align * align;
  if (size > room_) {
    // The rest of the last block stays unused; a name longer than a block gets its own.
    const std::size_t block_size = std::max<std::size_t>(size, 1 << 16);
    blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(block_size));
    free_ = blocks_.back().get();
    room_ = block_size;
  }
  std::byte* const at = free_;
  free_ += size;
  room_ -= size;
  char* const text = reinterpret_cast<char*>(at + sizeof(SymbolEntry));
  name.copy(text, name.size());
  ++entry_count_;
  return *std::construct_at(reinterpret_cast<SymbolEntry*>(at),
                            SymbolEntry{{text, name.size()}, nullptr, 0, false});
}

void SymbolTable::grow() {
  // Old bucket b splits into buckets b and b + old_size of the doubled table, as the hash
  // selects; each keeps its entries in their old order, so recently used names stay in front.
  // The doubled table is built aside and replaces the old one only when complete.
  const std::size_t old_size = bucket_total_;
  std::unique_ptr<BucketNode[]> doubled =
      std::make_unique_for_overwrite<BucketNode[]>(old_size * 2);
  std::vector<BucketNode> overflow;
  overflow.reserve(overflow_.size());
  const unsigned doublings = doublings_ + 1;
  for (std::size_t b = 0; b < old_size; ++b) {
    const BucketNode& from = buckets_[b];
    BucketNode halves[2] = {};
    if (from.more == 0) {
      // A bucket within its node splits into two nodes, each within its own.
      std::size_t counts[2] = {0, 0};
      for (std::size_t i = 0; i < BucketNode::slots && from.entry[i] != nullptr; ++i) {
        const int half = bucket_index(from.hash[i], doublings) == b ? 0 : 1;
        halves[half].hash[counts[half]] = from.hash[i];
        halves[half].entry[counts[half]++] = from.entry[i];
      }
      doubled[b] = halves[0];
      doubled[b + old_size] = halves[1];
      continue;
    }
    doubled[b] = halves[0];
    doubled[b + old_size] = halves[1];
    Cursor tails[2] = {{doubled.get(), overflow, b}, {doubled.get(), overflow, b + old_size}};
    bool started[2] = {false, false};
    for (Cursor at(buckets_.get(), overflow_, b); at.entry() != nullptr;) {
      const int half = bucket_index(at.hash(), doublings) == b ? 0 : 1;
      if (started[half]) tails[half].extend();
      started[half] = true;
      tails[half].hash() = at.hash();
      tails[half].entry() = at.entry();
      if (!at.step()) break;
    }
  }
  buckets_ = std::move(doubled);
  bucket_total_ = old_size * 2;
  overflow_ = std::move(overflow);
  doublings_ = doublings;
}

}  // namespace tarvik
