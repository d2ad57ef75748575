#include "assemble/symbol_definitions.h"

#include <algorithm>

#include "base/diagnostics.h"
#include "base/run_state.h"
#include "base/text_sink.h"
#include "scan/lexer.h"
#include "scan/symbol_table.h"
#include "scan/token.h"

namespace tarvik {

namespace {

/// The one token that `text` holds, scanned as source text, with a number's value or the
/// length a name keeps; 0 when it holds another count of tokens or a lexical error.
struct ScannedToken {
  int kind = 0;
  std::int32_t number = 0;
  std::size_t name_length = 0;
};

ScannedToken single_token(std::string_view text) {
  RunState state;
  TextSink discarded;
  Diagnostics diag(state, discarded);
  SymbolTable symbols;
  Lexer lexer(text, state, diag, symbols);
  ScannedToken token;
  try {
    const int kind = lexer.next_token();
    token.number = lexer.token_value().number;
    if (kind == TK_IDENT) token.name_length = lexer.token_value().symbol->name.size();
    if (kind >= 0 && lexer.next_token() < 0) token.kind = kind;
  } catch (const FatalError&) {
    token.kind = 0;
  }
  return token;
}

}  // namespace

std::optional<SymbolDefinition> parse_symbol_definition(std::string_view text) {
  const std::size_t equals = text.find('=');
  const std::string_view name = text.substr(0, equals);
  // The scan of one name also tells a reserved word from a symbol; a name past the length
  // that the source keeps would be another symbol's.
  const ScannedToken scanned_name = single_token(name);
  if (scanned_name.kind != TK_IDENT || scanned_name.name_length != name.size()) {
    return std::nullopt;
  }
  const bool predefined = std::any_of(
      predefined_symbols.begin(), predefined_symbols.end(),
      [name](const PredefinedSymbol& symbol) { return compare_nocase(symbol.name, name) == 0; });
  if (predefined) return std::nullopt;

  SymbolDefinition definition;
  definition.name = std::string(name);
  if (equals == std::string_view::npos) return definition;
  std::string_view number = text.substr(equals + 1);
  const bool negative = number.starts_with('-');
  if (negative) number.remove_prefix(1);
  const ScannedToken scanned_number = single_token(number);
  if (scanned_number.kind != TK_NUMBER) return std::nullopt;
  const auto magnitude = static_cast<std::uint32_t>(scanned_number.number);
  definition.value = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
  return definition;
}

}  // namespace tarvik
