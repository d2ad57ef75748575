// The Intel-style segments: absolute ones (CSEG, DSEG, ISEG, XSEG, BSEG [AT a]) and the
// relocatable ones of a program of one module (NAME SEGMENT type, RSEG NAME).
//
// A relocatable segment is placed as a linker places the segments of a lone module: in the
// order the source declares them, each at the lowest address of its space where it fits
// without touching a byte that an absolute segment uses, nor a segment placed before it. In
// the internal RAM (DATA, IDATA) register bank 0, and each bank that USING names, counts as
// used. The first pass learns the segments' sizes; when they are placed elsewhere than that
// pass assumed, the first pass runs again with the new places (Assembly::run), so that every
// length and address of the second pass is known from the first.
#include <optional>
#include <string>
#include <utility>

#include "assemble/code_emitter.h"
#include "assemble/parser.h"
#include "base/diagnostics.h"
#include "scan/symbol_table.h"

namespace tarvik {

namespace {

// The address spaces that segments are placed in; DATA and IDATA share the internal RAM.
constexpr std::size_t space_map(std::uint8_t space) {
  switch (space) {
    case 1:  // data
    case 2:  // idata
      return 1;
    case 3:  // xdata
      return 2;
    case 4:  // bit
      return 3;
    default:  // code
      return 0;
  }
}

constexpr std::array<std::size_t, 4> space_sizes = {0x10000, 0x100, 0x10000, 0x100};

std::string upper_word(std::string_view word) {
  std::string result(word);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

}  // namespace

bool Parser::fits_relocation(Relocation relocation, std::size_t base, std::size_t size) {
  const std::size_t last = base + size - 1;
  switch (relocation) {
    case Relocation::page:
      return base % 0x100 == 0;
    case Relocation::inpage:
      return base / 0x100 == last / 0x100;
    case Relocation::inblock:
      return base / 0x800 == last / 0x800;
    case Relocation::bitaddressable:
      return base >= 0x20 && last < 0x30;
    case Relocation::unit:
      break;
  }
  return true;
}

std::optional<Parser::Space> Parser::segment_space(int word) {
  // The segment type of SEGMENT, or the absolute segment's word.
  constexpr std::pair<int, Space> spaces[] = {
      {TK_CODE, Space::code},   {TK_CSEG, Space::code},   {TK_DATA, Space::data},
      {TK_DSEG, Space::data},   {TK_IDATA, Space::idata}, {TK_ISEG, Space::idata},
      {TK_XDATA, Space::xdata}, {TK_XSEG, Space::xdata},  {TK_BIT, Space::bit},
      {TK_BSEG, Space::bit},
  };
  for (const auto& [kind, space] : spaces) {
    if (kind == word) return space;
  }
  return std::nullopt;
}

std::int32_t& Parser::current_counter() {
  if (space_ == Space::code) return emitter_.location_counter;
  if (segment_ != no_segment) return segments_[segment_].counter;
  return space_counters_[static_cast<std::size_t>(space_)];
}

void Parser::start_segments() {
  segment_ = no_segment;
  if (state_.current_pass == Pass::define) {
    for (std::size_t i = 0; i < used_.size(); ++i) used_[i].assign(space_sizes[i], false);
    // Register bank 0 is the program's from the start.
    for (std::size_t r = 0; r < 8; ++r) used_[1][r] = true;
    segments_.clear();
  }
  for (std::size_t i = 0; i < segments_.size(); ++i) segments_[i].counter = segments_[i].base;
}

void Parser::note_absolute_use(std::int32_t address, std::int32_t count) {
  if (state_.current_pass != Pass::define || segment_ != no_segment || count <= 0) return;
  std::vector<bool>& used = used_[space_map(static_cast<std::uint8_t>(space_))];
  for (std::int64_t a = address; a < std::int64_t{address} + count; ++a) {
    if (a >= 0 && static_cast<std::size_t>(a) < used.size())
      used[static_cast<std::size_t>(a)] = true;
  }
}

void Parser::note_bank_use(std::int32_t bank) {
  if (state_.current_pass != Pass::define) return;
  const auto first = static_cast<std::size_t>(bank) * 8;
  for (std::size_t r = 0; r < 8; ++r) used_[1][first + r] = true;
}

void Parser::leave_segment() {
  // The code counter is kept while another space or segment is selected.
  if (space_ == Space::code) {
    if (segment_ != no_segment) {
      segments_[segment_].counter = emitter_.location_counter;
    } else {
      space_counters_[0] = emitter_.location_counter;
    }
  }
  if (segment_ != no_segment) {
    RelocatableSegment& segment = segments_[segment_];
    const std::int32_t size = segment.counter - segment.base;
    if (size > segment.size) segment.size = size;
  }
}

void Parser::select_code_counter(std::int32_t address) {
  emitter_.location_counter = address;
  emitter_.clear_line_bytes();
  emitter_.set_object_address(address);
}

///  definition ::= TK_IDENT SEGMENT (CODE | DATA | IDATA | XDATA | BIT) [relocation words]
/// The name is shifted.
void Parser::parse_segment_declaration(SymbolEntry& name) {
  shift();
  const std::optional<Space> named = segment_space(peek());
  if (!named) syntax_error();
  const Space space = *named;
  shift();
  // The relocation type says where the segment may go; OVERLAYABLE lets segments of
  // several modules share room, which one module does not need, and INSEG keeps a segment
  // within 64 KB, as every space here is.
  constexpr std::pair<std::string_view, Relocation> relocations[] = {
      {"UNIT", Relocation::unit},        {"PAGE", Relocation::page},
      {"INPAGE", Relocation::inpage},    {"INBLOCK", Relocation::inblock},
      {"OVERLAYABLE", Relocation::unit}, {"BITADDRESSABLE", Relocation::bitaddressable},
      {"INSEG", Relocation::unit},
  };
  Relocation relocation = Relocation::unit;
  int words = 0;
  while (peek() == TK_IDENT) {
    const std::string word = upper_word(peek_value().symbol->name);
    bool known = false;
    for (const auto& [spelling, type] : relocations) {
      if (word != spelling) continue;
      known = true;
      if (type != Relocation::unit) relocation = type;
    }
    if (!known) {
      diag_.fatal("Unknown relocation type " + word,
                  {.message = "a segment is UNIT, PAGE, INPAGE, INBLOCK, INSEG, "
                              "BITADDRESSABLE or OVERLAYABLE",
                   .hint = ""});
    }
    shift();
    ++words;
  }
  // INBLOCK is about the 2 KB blocks of ACALL and AJMP, BITADDRESSABLE about the internal
  // RAM; a page of bits means nothing.
  if ((relocation == Relocation::inblock && space != Space::code) ||
      (relocation == Relocation::bitaddressable && space != Space::data) ||
      (relocation != Relocation::unit && space == Space::bit)) {
    diag_.fatal("The relocation type does not suit a segment of this type");
  }
  if (peek() != '\n') syntax_error();
  reduce(3 + words);
  for (const RelocatableSegment& segment : segments_) {
    if (segment.name == &name) {
      if (state_.current_pass == Pass::define) {
        diag_.fatal("Segment " + std::string(name.name) + " is declared twice");
      }
      return;
    }
  }
  RelocatableSegment segment;
  segment.name = &name;
  segment.space = space;
  segment.relocation = relocation;
  const std::size_t index = segments_.size();
  segment.base = index < assumed_bases_.size() ? assumed_bases_[index] : 0;
  segment.counter = segment.base;
  segments_.push_back(segment);
}

///  segment ::= (CSEG | DSEG | ISEG | XSEG | BSEG) [AT expr] | RSEG TK_IDENT
void Parser::parse_segment_selection(int word) {
  shift();
  leave_segment();
  if (word == TK_RSEG) {
    if (peek() != TK_IDENT) syntax_error();
    const SymbolEntry* name = peek_value().symbol;
    shift();
    reduce(2);
    std::size_t found = no_segment;
    for (std::size_t i = 0; i < segments_.size(); ++i) {
      if (segments_[i].name == name) found = i;
    }
    if (found == no_segment) {
      diag_.fatal("RSEG names no segment: " + std::string(name->name),
                  {.message = "a relocatable segment is declared before it is selected",
                   .hint = "write '" + std::string(name->name) + " SEGMENT CODE' above"});
    }
    segment_ = found;
    space_ = segments_[found].space;
    if (space_ == Space::code) select_code_counter(segments_[found].counter);
    return;
  }
  segment_ = no_segment;
  space_ = segment_space(word).value_or(Space::code);
  std::int32_t& counter = space_counters_[static_cast<std::size_t>(space_)];
  if (peek() == TK_AT) {
    shift();
    counter = parse_address_expr();
    reduce(3);
  } else {
    reduce(1);
  }
  if (space_ == Space::code) select_code_counter(counter);
}

void Parser::place_segments() {
  leave_segment();
  placed_bases_.clear();
  for (const RelocatableSegment& segment : segments_) {
    std::vector<bool>& used = used_[space_map(static_cast<std::uint8_t>(segment.space))];
    const auto size = static_cast<std::size_t>(segment.size);
    std::size_t base = 0;
    std::size_t free_run = 0;
    bool placed = size == 0;
    // Every base whose bytes are free comes up in ascending order: the first that its
    // relocation type allows is taken.
    for (std::size_t a = 0; a < used.size() && !placed; ++a) {
      free_run = used[a] ? 0 : free_run + 1;
      if (free_run >= size && fits_relocation(segment.relocation, a + 1 - size, size)) {
        base = a + 1 - size;
        placed = true;
      }
    }
    if (!placed) {
      diag_.fatal("Segment " + std::string(segment.name->name) + " of " +
                  std::to_string(segment.size) + " bytes finds no room in its space");
    }
    for (std::size_t a = base; a < base + size; ++a) used[a] = true;
    placed_bases_.push_back(static_cast<std::int32_t>(base));
  }
}

}  // namespace tarvik
