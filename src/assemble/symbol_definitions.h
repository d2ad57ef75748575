#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// A symbol that the run defines before the first line, as the -D option names it.
struct SymbolDefinition {
  std::string name;
  std::int32_t value = 1;
};

/// Reads "NAME" (value 1) or "NAME=VALUE": NAME a symbol name that is neither a reserved
/// word nor a predefined name, VALUE a number in any form the source accepts (017, 0FFh,
/// 0x1F, 101b ...), with an optional '-'. Nothing when the text is neither.
std::optional<SymbolDefinition> parse_symbol_definition(std::string_view text);

/// The definitions in force: a later one of the same name (in any case) replaces an earlier.
using SymbolDefinitions = std::vector<SymbolDefinition>;

}  // namespace tarvik
