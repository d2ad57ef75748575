#include "scan/keyword_table.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "scan/name_hash.h"
#include "scan/token.h"

namespace tarvik {

namespace {

// The key of a word that is longer than every keyword; no word_key of a shorter one.
constexpr std::uint64_t no_key = UINT64_MAX;

// A word of up to five characters as one number: its characters upper-cased, the first in
// the most significant byte and missing ones zero. Like compare_nocase, it ends the word at
// its first NUL.
constexpr std::uint64_t word_key(std::string_view word) {
  // One character more than a keyword can have is enough to tell that the word is longer.
  const std::size_t limit = std::min(word.size(), longest_keyword + 1);
  std::uint64_t key = 0;
  std::size_t length = 0;
  for (; length < limit && word[length] != '\0'; ++length) {
    key = (key << 8) | fold_upper(word[length]);
  }
  if (length > longest_keyword) return no_key;
  return keyword_key(key, length);
}

constexpr std::array<std::uint64_t, keyword_table.size()> make_keyword_keys() {
  std::array<std::uint64_t, keyword_table.size()> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = word_key(keyword_table[i].name);
  return keys;
}

// The key of each keyword_table entry, at the same index.
constexpr std::array<std::uint64_t, keyword_table.size()> keyword_keys = make_keyword_keys();

constexpr bool strictly_ascending(const std::array<std::uint64_t, keyword_table.size()>& keys) {
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (keys[i - 1] >= keys[i]) return false;
  }
  return true;
}
// Comparing two keys as numbers orders the words as compare_nocase does.
static_assert(strictly_ascending(keyword_keys), "keyword_table must ascend by upper-cased name");
// Ascending keys leave only the last one able to be no_key.
static_assert(keyword_keys.back() != no_key, "every keyword has at most five characters");

// The reserved words are found by a perfect hash: the key times a multiplier, whose top nine
// bits pick one of 512 slots, each slot holding at most one keyword. The multiplier is
// searched for at compile time.
constexpr unsigned slot_bits = 9;
constexpr std::size_t slot_count = std::size_t{1} << slot_bits;
constexpr std::uint8_t empty_slot = 0xFF;
static_assert(keyword_table.size() < empty_slot);

constexpr std::size_t slot_of(std::uint64_t key, std::uint64_t multiplier) {
  return static_cast<std::size_t>((key * multiplier) >> (64 - slot_bits));
}

// The keyword_table index of the keyword in each slot, or empty_slot; nothing when two
// keywords share a slot.
struct SlotTable {
  std::uint64_t multiplier = 0;
  std::array<std::uint8_t, slot_count> slots{};
  bool perfect = false;
};

constexpr SlotTable try_multiplier(std::uint64_t multiplier) {
  SlotTable table;
  table.multiplier = multiplier;
  table.slots.fill(empty_slot);
  for (std::size_t i = 0; i < keyword_table.size(); ++i) {
    std::uint8_t& slot = table.slots[slot_of(keyword_keys[i], multiplier)];
    if (slot != empty_slot) return table;
    slot = static_cast<std::uint8_t>(i);
  }
  table.perfect = true;
  return table;
}

// Odd multipliers in a fixed sequence, from the 64-bit golden ratio on, until one is perfect.
constexpr SlotTable make_slot_table() {
  std::uint64_t multiplier = 0x9E3779B97F4A7C15u;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const SlotTable table = try_multiplier(multiplier);
    if (table.perfect) return table;
    multiplier += 0x632BE59BD9B4E01Au;
  }
  return SlotTable{};
}

constexpr SlotTable slot_table = make_slot_table();
static_assert(slot_table.perfect, "no multiplier gives every keyword its own slot");

}  // namespace

const KeywordEntry* find_keyword_key(std::uint64_t key) {
  const std::uint8_t index = slot_table.slots[slot_of(key, slot_table.multiplier)];
  if (index == empty_slot) return nullptr;
  // The slot holds the one keyword whose key leads there; any other word is compared to it.
  return keyword_keys[index] == key ? &keyword_table[index] : nullptr;
}

SourceDirective find_source_directive(std::string_view word) {
  for (const SourceDirectiveWord& entry : source_directive_words) {
    if (same_name_nocase(entry.name, word)) return entry.directive;
  }
  return SourceDirective::none;
}

const KeywordEntry* find_keyword(std::string_view word) {
  // A word longer than every keyword, as most symbol names are, is rejected before the
  // lookup.
  const std::uint64_t key = word_key(word);
  if (key == no_key) return nullptr;
  return find_keyword_key(key);
}

}  // namespace tarvik
