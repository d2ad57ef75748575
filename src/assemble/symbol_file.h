#pragma once

namespace tarvik {

class SourceFiles;
class SymbolTable;
class TextSink;

/// Writes the symbol file: every symbol that the program defined (labels, .equ and .flag
/// names, and a predefined name that a .flag gave a new value), sorted by name without regard
/// to letter case, one a line:
///
///     VALUE KIND  NAME FILE:LINE
///
/// VALUE is four upper-case hexadecimal digits (eight for a value outside 0..FFFF, in 32-bit
/// two's complement), KIND is label, equ or flag padded with blanks to five characters, NAME
/// is spelt as its first occurrence, and FILE:LINE is where the definition that set the
/// value stands (the last one, for a name that .flag set more than once).
void write_symbol_file(const SymbolTable& symbols, const SourceFiles& files, TextSink& out);

}  // namespace tarvik
