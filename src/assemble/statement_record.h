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
/// - Only a first pass that reports nothing keeps a usable record (Assembly::run_passes), in
///   the default syntax, with the warnings off, and with no macro, .include, .if, .else or
///   .endif anywhere (any of them ends the recording: their lines are read again wholly).
/// - A line whose values are all known when the first pass reads it has those same values in
///   the second: a label keeps the one value it got; an .equ or .flag before the line sets
///   its name again in the second pass, in the same order, from the same values (the second
///   pass applies the record's definitions where the lines stand); the counter is the same,
///   since every length is the first pass's (generic jumps replay its choices).
/// - The checks that only the second pass makes of those values (a byte or word out of
///   range, a bit address, a relative or page target, a long target) run on the same values
///   in the first pass, reporting nothing there: a line that one of them would fail, and a
///   line that reads a name not yet defined, is kept as a mark (lexer cursor) instead, and
///   the second pass parses that line again, at its place in the sequence, with the lexer,
///   the stack account, the counter and the generic-jump replay where reading every line
///   before it would have left them. So every diagnostic of the second pass comes from the
///   same code, on the same line, in the same order, located by the same lexer state; the
///   recorded lines, all of whose checks pass, say nothing.
/// - The overlap of two lines' addresses is found by the second pass's address map: before
///   the second pass begins, the record's addresses and lengths are marked in a map of their
///   own, and a record that would overlap anywhere is not used (the whole second pass parses
///   again, as before), so that the map never reports from a recorded line.
/// - A recorded line makes the same calls as parsing it did, in the same order: the counter
///   for .org, the object address for .org and .skip, the definition, the bytes, the listed
///   row, the counter's advance; the object, listing and symbol file are the same bytes.
struct StatementRecord {
  enum Flags : std::uint8_t {
    show_address = 1,  ///< The listed row shows the address (the line holds a statement).
    origin = 2,        ///< An .org: the counter and the object address become `address`.
    skip = 4,          ///< A .skip: the object address moves past its `count` bytes.
    defines = 8,       ///< An .equ or .flag: the next definition of the record applies.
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
/// a record of a million lines grows without a second copy of itself.
struct StatementRecords {
  BlockList<StatementRecord> lines;
  BlockList<std::uint8_t> bytes;
  BlockList<RecordedDefinition> definitions;
  std::vector<OperandFixup> fixups;
  /// Where each line to be parsed again begins, in order.
  std::vector<Lexer::Cursor> cursors;
};

}  // namespace tarvik
