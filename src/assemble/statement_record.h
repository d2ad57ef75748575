#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scan/block_list.h"
#include "scan/lexer.h"

namespace tarvik {

struct SymbolEntry;
enum class SymbolKind : std::uint8_t;

/// What a first pass keeps of each line, so that the second pass writes the object and the
/// listing without parsing the line again.
///
/// Why the second pass then says and writes exactly what parsing every line again would:
///
/// - Only a first pass that reports nothing keeps a usable record (Assembly::run_passes),
///   with the warnings off (they look at what the second pass parses), and with no macro
///   anywhere: a macro's directive ends the recording, and the second pass parses every line,
///   as it always did. A first pass with errors (a run that goes on after them) never uses a
///   record. Of a program whose first pass runs again (relocatable segments, generic jumps
///   made long), the record is the last attempt's, the one whose second pass runs: each
///   attempt begins a record of its own.
/// - An included file's lines are rows like the main source's, each with its file, which the
///   second pass takes as the file the line stands in (the file that its definitions name,
///   and whose name the diagnostics of a line parsed again give): the second pass reads the
///   same files in the same order. A line of an included file that is parsed again is read
///   from its own text, at its cursor; the .include line itself is never parsed again, which
///   would open the file a second time (were it to need that, the recording ends).
/// - An .if, .else or .endif line is a row without bytes, and so is each line that a false
///   condition passes over (listed without its address, as passing over lists it): the
///   second pass takes every decision of the first (Conditionals replays them), so the rows
///   are the lines that it would assemble and pass over, in its order. A conditional line is
///   never parsed again, which would open or close its block a second time: were one to need
///   it, the recording ends.
/// - The Intel-style syntax keeps its state in more places than the counter and the names:
///   the space and segment being filled and their counters, the register bank of AR0..AR7,
///   the lexer's register aliases, the #define texts, the listing's $NOLIST, the device
///   registers of $MOD or an include, the conditional blocks. A record is kept only while
///   none of them moves from where a pass starts (start_intel_pass): a control, preprocessor
///   or C declaration line, a segment's declaration, the selection of any space or segment
///   but the absolute code space, USING, a register alias, a macro or a repeat block, and IF
///   and its kin end the recording. So every recorded line stands in the code space, outside
///   any segment, and a line parsed again finds what parsing every line before it would have
///   left. CSEG there is an origin, as ORG is: the code counter it also keeps aside is read
///   only by a later selection, which ends the recording. END is a recorded line like the
///   others: the first pass reads nothing after it, so the record holds no row beyond it.
/// - A definition that changes the value of a name defined above it, other than a SET or
///   .flag name set again, would change that value in the second pass for the lines above it
///   too (a predefined register declared again with DATA, a .flag on a label): it ends the
///   recording.
/// - A value that the first pass knows when it reads a line is the same in the second: a
///   label keeps the one value it got; an .equ or .flag, and an Intel-style EQU, SET, BIT,
///   DATA, IDATA, XDATA or CODE, sets its name again in the second pass where its line
///   stands, to the same value (the replay applies the record's definitions in order), so a
///   name defined above a line has the value there that it had in the first pass; the counter
///   is the same, since every length is the first pass's (generic jumps replay its choices).
/// - The checks that only the second pass makes (a byte or word out of range, a bit address,
///   a relative, page or long target) run in the first pass on those same values, through the
///   same tests, reporting nothing there. A line that one of them fails, and a line that reads
///   a name not yet defined (other than a fixup, below), keeps a lexer cursor instead of its
///   bytes, and the second pass parses that line again at its place in the sequence, with the
///   lexer, the stack account, the counter and the generic-jump replay where parsing every
///   line before it would have left them. Its diagnostics therefore come from the same code,
///   with the same text, line, columns and order.
/// - A jump target, an address or a .dw item that is one name not yet defined is a fixup:
///   the second pass takes the name's value where the line stands (the value the parse would
///   read there) and makes the parse's check of it; only when the check passes and the name
///   is defined are the bytes written from the record. Otherwise the line is parsed again from
///   its cursor, which reports what it always reported, where it always did.
/// - So no recorded line that is written from the record has a diagnostic to give; the lines
///   that have one are parsed. Nothing appears, disappears or moves.
/// - The second pass's map of used addresses finds overlaps as lines are written: before the
///   second pass begins, the record's addresses and lengths are marked in a map of their own,
///   and a record with any overlap is not used, so that the map never reports from a line
///   written from the record.
/// - A line written from the record makes the calls that parsing it made, in the same order:
///   the counter for .org (ORG), the object address for .org and .skip (DS), the definition,
///   the bytes, the listed row, the counter's advance; object, listing and symbol file are
///   the same.
struct StatementRecord {
  enum Flags : std::uint8_t {
    show_address = 1,  ///< The listed row shows the address (the line holds a statement).
    origin = 2,        ///< An .org or ORG: the counter and the object address become `address`.
    skip = 4,          ///< A .skip or DS: the object address moves past its `count` bytes.
    defines = 8,       ///< A definition: the next definition of the record applies.
    jump = 16,         ///< A generic JMP or CALL, whose first-pass choice the replay takes.
    reparse = 32,      ///< Parsed again in the second pass, from the next cursor.
    /// `fixup_count` operands are names that the first pass did not know yet: the second
    /// pass evaluates and checks them; a line whose check fails, or whose name is still not
    /// defined, is parsed again from the next cursor, which reports it.
    fixups = 64,
  };
  std::uint32_t text_offset = 0;  ///< The listed text, in the main source.
  std::int32_t line = 0;          ///< The line number as the line's end has it.
  std::int32_t address = 0;       ///< The counter when the row is listed.
  std::int32_t count = 0;         ///< How far the line moves the counter.
  std::uint16_t byte_count = 0;   ///< The line's bytes, next in the record's byte list.
  std::uint8_t text_length = 0;
  std::uint8_t flags = 0;
  std::uint8_t fixup_count = 0;
  std::uint16_t file = 0;  ///< The file whose text holds the line: 0 for the main source.
};

/// An operand that is one name, not yet defined where the first pass read it: what the second
/// pass puts in the line's bytes once the name has its value, and the check it makes first,
/// the one that parsing the operand makes (the same test of the same value).
struct OperandFixup {
  enum class Kind : std::uint8_t {
    relative2,  ///< A relative offset from the end of a 2-byte instruction, at `position`.
    relative3,  ///< The same for a 3-byte instruction.
    page,       ///< AJMP or ACALL: the page bits of the opcode at `position`, the low byte after.
    word,       ///< Bits 15..8 at `position`, bits 7..0 after.
  };
  static constexpr std::uint16_t at_end = 0xFFFF;  ///< Where the line's bytes end.
  const SymbolEntry* name = nullptr;
  std::uint16_t position = at_end;
  Kind kind = Kind::word;
};

/// A definition that the second pass makes again where its line stands.
struct RecordedDefinition {
  SymbolEntry* entry = nullptr;
  std::int32_t value = 0;
  SymbolKind kind{};
};

/// The record of one first pass: a usable one has a row for every line, in order. Block lists:
/// a record of a million lines grows without a second copy of itself. The bytes are few (a
/// usable record places each address once).
struct StatementRecords {
  BlockList<StatementRecord> lines;
  std::vector<std::uint8_t> bytes;
  BlockList<RecordedDefinition> definitions;
  BlockList<OperandFixup> fixups;
  /// Where each line to be parsed again begins, in order.
  BlockList<Lexer::Cursor> cursors;
};

}  // namespace tarvik
