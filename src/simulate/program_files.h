#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// Reads an Intel HEX object into `code` (64 KB): data records (type 00) and the end record
/// (01); the address records (02, 04) and start records (03, 05) that other tools write are
/// accepted and ignored, as an 8051 has 64 KB of code. Returns an empty text, or what is
/// wrong with the first bad line ("line 3: checksum is 4Ah, should be 4Bh").
std::string load_intel_hex(std::string_view text, std::uint8_t* code);

/// A name from TARVIK's symbol file: label, equ or flag, and its value.
struct ProgramSymbol {
  std::string name;
  std::string kind;
  std::uint32_t value = 0;
};

/// The lines of a symbol file (`VALUE KIND NAME FILE:LINE`); lines of another shape are
/// skipped.
std::vector<ProgramSymbol> read_symbol_file(std::string_view text);

/// The source text of each instruction in a TARVIK listing, by address: the line without
/// its label and comment. Addresses with no instruction have an empty text.
std::vector<std::string> read_listing_lines(std::string_view text);

/// An instruction of a macro's expansion.
struct ListedInstruction {
  std::uint16_t address = 0;
  std::string text;
};

/// What a TARVIK listing shows of one source line.
struct ListedLine {
  bool has_address = false;   ///< the line was listed with its address
  std::uint16_t address = 0;  ///< where it was assembled
  std::size_t byte_count = 0;
  std::string instruction;  ///< as read_listing_lines gives it; empty for any other line
  /// For a macro's call, the instructions of its expansion in order.
  std::vector<ListedInstruction> expansion;
};

/// The source lines of a listing in order, element i for line i + 1: a line's rows are told
/// apart by their shape, as a row that does not end the line stops after its fourth byte; the
/// lines of a macro's expansion (marked '+') belong to the line of its call. The lines of an
/// included file are counted as lines of the source.
std::vector<ListedLine> read_listing_map(std::string_view text);

}  // namespace tarvik
