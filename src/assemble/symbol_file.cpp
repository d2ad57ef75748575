#include "assemble/symbol_file.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/text_sink.h"
#include "scan/source_files.h"
#include "scan/symbol_table.h"

namespace tarvik {

namespace {

// The blanks pad each word to five characters, so the name's column does not shift with the kind.
// The two kinds that yield an empty text are those defined_by_program keeps out of the list.
std::string_view kind_text(SymbolKind kind) {
  switch (kind) {
    case SymbolKind::label:
      return "label";
    case SymbolKind::equ:
      return "equ  ";
    case SymbolKind::flag:
      return "flag ";
    case SymbolKind::none:
    case SymbolKind::predefined:
      break;
  }
  return "";
}

// A -D symbol, defined before the first line (line 0), is the command line's, not the
// program's.
bool defined_by_program(const SymbolEntry& entry) {
  return entry.kind != SymbolKind::none && entry.kind != SymbolKind::predefined && entry.line != 0;
}

}  // namespace

void write_symbol_file(const SymbolTable& symbols, const SourceFiles& files, TextSink& out) {
  std::vector<const SymbolEntry*> defined;
  for (unsigned b = 0; b < symbols.buckets(); ++b) {
    for (const SymbolEntry* entry = symbols.bucket_head(b); entry != nullptr; entry = entry->next) {
      if (defined_by_program(*entry)) defined.push_back(entry);
    }
  }
  // Names that differ only in case are one symbol, so no two entries compare equal.
  std::sort(defined.begin(), defined.end(), [](const SymbolEntry* a, const SymbolEntry* b) {
    return compare_nocase(a->name, b->name) < 0;
  });

  for (const SymbolEntry* entry : defined) {
    // Taken as unsigned, a negative value is above FFFF and gets the eight-digit form: -1 is
    // written FFFFFFFF, while 255 is written 00FF.
    const auto value = static_cast<std::uint32_t>(entry->value);
    out.put_hex(value, value <= 0xFFFFu ? 4 : 8, true);
    out.put(' ');
    out.write(kind_text(entry->kind));
    out.put(' ');
    out.write(entry->name);
    out.put(' ');
    out.write(files.file(entry->file).name);
    out.put(':');
    out.put_decimal(entry->line);
    out.put('\n');
  }
}

}  // namespace tarvik
