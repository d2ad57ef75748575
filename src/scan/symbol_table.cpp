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

void SymbolTable::load_predefined_symbols() {
  // Each run gets its own entries: a .flag directive may give a predefined name a new value.
  for (const PredefinedSymbol& symbol : predefined_symbols) {
    define_new(symbol.name, symbol.value, SymbolKind::predefined);
  }
}

SymbolEntry& SymbolTable::define_new(std::string_view name, std::int32_t value, SymbolKind kind) {
  const std::uint32_t hash = elf_hash_nocase(name);
  SymbolEntry*& head = buckets_[bucket_index(hash)];
  SymbolEntry& entry = add_entry(name, hash, head);
  entry.kind = kind;
  entry.value = value;
  head = &entry;
  return entry;
}

SymbolEntry& SymbolTable::intern_symbol(std::string_view name, std::uint32_t hash) {
  SymbolEntry*& head = buckets_[bucket_index(hash)];
  SymbolEntry* previous = nullptr;
  for (SymbolEntry* entry = head; entry != nullptr; previous = entry, entry = entry->next) {
    // Most uses of a name spell it as its first occurrence did: an exact match is tried first.
    if (entry->full_hash != hash) continue;
    if (entry->name != name && !same_name_nocase(entry->name, name)) continue;
    // Move to front, so that the names of a loop or a block are found at the first probe.
    if (previous != nullptr) {
      previous->next = entry->next;
      entry->next = head;
      head = entry;
    }
    return *entry;
  }
  SymbolEntry& created = add_entry(name, hash, head);
  head = &created;
  if (entry_count_ > max_load * buckets_.size()) grow();
  return created;
}

SymbolEntry& SymbolTable::add_entry(std::string_view name, std::uint32_t hash, SymbolEntry* next) {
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
  return *std::construct_at(
      reinterpret_cast<SymbolEntry*>(at),
      SymbolEntry{{text, name.size()}, next, 0, hash, SymbolKind::none, 0, 0});
}

void SymbolTable::grow() {
  // Old bucket b splits into buckets b and b + old_size of the doubled table, as the hash
  // selects; each keeps its entries in their old order, so recently used names stay in front.
  const std::size_t old_size = buckets_.size();
  std::vector<SymbolEntry*> doubled(old_size * 2);
  // From here bucket_index reduces by the doubled count (and nothing below can throw).
  ++doublings_;
  for (std::size_t b = 0; b < old_size; ++b) {
    SymbolEntry** tails[2] = {&doubled[b], &doubled[b + old_size]};
    for (SymbolEntry* entry = buckets_[b]; entry != nullptr;) {
      SymbolEntry* next = entry->next;
      SymbolEntry**& tail = tails[bucket_index(entry->full_hash) == b ? 0 : 1];
      *tail = entry;
      entry->next = nullptr;
      tail = &entry->next;
      entry = next;
    }
  }
  buckets_ = std::move(doubled);
}

}  // namespace tarvik
