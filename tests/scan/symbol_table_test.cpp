#include "scan/symbol_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik {
namespace {

// The names a bucket holds, head first.
std::vector<std::string> bucket_names(const SymbolTable& table, unsigned bucket) {
  std::vector<std::string> names;
  for (const SymbolEntry* e = table.bucket_head(bucket); e != nullptr; e = e->next) {
    names.emplace_back(e->name);
  }
  return names;
}

TEST(CompareNocase, FoldsLettersAndReturnsTheFirstDifference) {
  struct Row {
    const char* a;
    const char* b;
    int expected;
  };
  const Row rows[] = {
      {"mov", "MOV", 0},
      {"Loop_1", "lOOP_1", 0},
      {"abc", "ABD", 'C' - 'D'},
      {"ab", "A", 'B'},  // the end of the second text compares as a NUL
      {"A", "ab", -'B'},
      {"_x", "xrl", '_' - 'X'},  // the underscore sorts above the letters
      {"r0", "ret", '0' - 'E'},
      {"", "", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.a) + " vs " + row.b);
    EXPECT_EQ(compare_nocase(row.a, row.b), row.expected);
  }
}

TEST(SymbolHash, IsTheElfHashOfTheUpperCasedNameModuloAThousand) {
  struct Row {
    const char* name;
    unsigned expected;
  };
  const Row rows[] = {
      {"ACC", 779},
      {"acc", 779},
      {"LOOP", 864},
      {"loop", 864},
      {"a", 65},
      // Long enough for the top four bits to be folded back in several times.
      {"ABCDEFGHIJKLMNOP", 432},
      {"very_long_symbol_name_42", 74},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(symbol_hash(row.name), row.expected);
  }
}

TEST(PredefinedSymbols, EveryNameIsFoundInAnyCaseWithItsValue) {
  SymbolTable table;
  table.load_predefined_symbols();
  for (const PredefinedSymbol& symbol : predefined_symbols) {
    std::string lower(symbol.name);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    SCOPED_TRACE(lower);
    const SymbolEntry& entry = table.intern_symbol(lower);
    EXPECT_EQ(entry.name, symbol.name);
    EXPECT_TRUE(entry.defined());
    EXPECT_EQ(entry.value, symbol.value);
  }
}

TEST(PredefinedSymbols, PortAndTimerTwoNamesHaveTheirAddresses) {
  SymbolTable table;
  table.load_predefined_symbols();
  EXPECT_EQ(table.intern_symbol("T2").value, 0x90);
  EXPECT_EQ(table.intern_symbol("T2EX").value, 0x91);
  EXPECT_EQ(table.intern_symbol("P1").value, 0x90);
  EXPECT_EQ(table.intern_symbol("IE").value, table.intern_symbol("EX0").value);
  SymbolEntry& acc = table.intern_symbol("Acc");
  EXPECT_EQ(&acc, &table.intern_symbol("acc"));
  EXPECT_EQ(acc.name, "ACC");
  EXPECT_EQ(acc.value, 0xE0);
}

TEST(PredefinedSymbols, ABucketHoldsItsNamesInReverseTableOrder) {
  SymbolTable table;
  table.load_predefined_symbols();
  // Table order ET0 before T2EX, EXEN2 before T2, PCON before REN; all share buckets.
  EXPECT_EQ(bucket_names(table, symbol_hash("ET0")), (std::vector<std::string>{"T2EX", "ET0"}));
  EXPECT_EQ(bucket_names(table, symbol_hash("T2")), (std::vector<std::string>{"T2", "EXEN2"}));
  EXPECT_EQ(bucket_names(table, symbol_hash("REN")), (std::vector<std::string>{"REN", "PCON"}));
}

TEST(PredefinedSymbols, EachTableHasItsOwnEntries) {
  // A .flag may change a predefined value in one run; another run must not see it.
  SymbolTable first;
  first.load_predefined_symbols();
  first.intern_symbol("P1").value = 0x1234;
  SymbolTable second;
  second.load_predefined_symbols();
  EXPECT_EQ(second.intern_symbol("P1").value, 0x90);
}

TEST(InternSymbol, ANewNameKeepsItsFirstSpellingAndIsUndefined) {
  SymbolTable table;
  table.load_predefined_symbols();
  SymbolEntry& loop = table.intern_symbol("Loop");
  EXPECT_EQ(loop.name, "Loop");
  EXPECT_FALSE(loop.defined());
  EXPECT_EQ(loop.value, 0);
  EXPECT_EQ(&table.intern_symbol("LOOP"), &loop);
  EXPECT_EQ(&table.intern_symbol("loop"), &loop);
  EXPECT_EQ(loop.name, "Loop");
  EXPECT_NE(&table.intern_symbol("loop2"), &loop);
}

TEST(InternSymbol, AFoundEntryMovesToTheFrontAndTheOthersKeepTheirOrder) {
  SymbolTable table;
  // app, enx and eoh all fall into bucket 0.
  ASSERT_EQ(symbol_hash("app"), 0u);
  ASSERT_EQ(symbol_hash("enx"), 0u);
  ASSERT_EQ(symbol_hash("eoh"), 0u);
  table.intern_symbol("app");
  table.intern_symbol("enx");
  table.intern_symbol("eoh");
  using Names = std::vector<std::string>;
  EXPECT_EQ(bucket_names(table, 0), (Names{"eoh", "enx", "app"}));
  table.intern_symbol("APP");
  EXPECT_EQ(bucket_names(table, 0), (Names{"app", "eoh", "enx"}));
  table.intern_symbol("eoh");
  EXPECT_EQ(bucket_names(table, 0), (Names{"eoh", "app", "enx"}));
  table.intern_symbol("eoh");
  EXPECT_EQ(bucket_names(table, 0), (Names{"eoh", "app", "enx"}));
}

TEST(InternSymbol, EntriesStayWhereTheyAreAsTheTableGrows) {
  SymbolTable table;
  SymbolEntry& first = table.intern_symbol("first");
  first.kind = SymbolKind::label;
  first.value = 42;
  for (int i = 0; i < 5000; ++i) table.intern_symbol("name" + std::to_string(i));
  SymbolEntry& again = table.intern_symbol("FIRST");
  EXPECT_EQ(&again, &first);
  EXPECT_EQ(again.value, 42);
}

// Far more names than buckets: the table doubles its buckets, every name still finds its one
// entry, and a bucket keeps its entries in the order of their last use.
TEST(InternSymbol, ATableOfManyNamesDoublesItsBucketsAndKeepsEveryEntry) {
  SymbolTable table;
  table.load_predefined_symbols();
  constexpr int count = 20000;
  std::vector<SymbolEntry*> entries;
  for (int i = 0; i < count; ++i)
    entries.push_back(&table.intern_symbol("label" + std::to_string(i)));
  ASSERT_GT(table.buckets(), std::size_t{SymbolTable::bucket_count});
  for (int i = 0; i < count; ++i)
    ASSERT_EQ(&table.intern_symbol("LABEL" + std::to_string(i)), entries[i]);
  EXPECT_EQ(table.intern_symbol("acc").value, 0xE0);

  // Use two names of one bucket, older first: the newer use stands at the head.
  const unsigned bucket = elf_hash_nocase("label7") % table.buckets();
  const SymbolEntry* other = nullptr;
  for (const SymbolEntry* e = table.bucket_head(bucket); e != nullptr; e = e->next) {
    if (e != entries[7]) other = e;
  }
  ASSERT_NE(other, nullptr);
  table.intern_symbol(other->name);
  table.intern_symbol("label7");
  EXPECT_EQ(table.bucket_head(bucket), entries[7]);
  EXPECT_EQ(table.bucket_head(bucket)->next, other);
}

}  // namespace
}  // namespace tarvik
