#pragma once

#include <string_view>

namespace tarvik {

/// The words that the Intel-style syntax reserves beyond the keyword table: its directive
/// words, its operator words and its generic CALL. The default syntax reads them as names.
struct IntelWord {
  std::string_view name;  ///< Lower case.
  int token;
};

/// The token kind of an Intel-style word, without regard to letter case; 0 when `word` is
/// none.
int find_intel_word(std::string_view word);

/// Whether a keyword of the default syntax is a name in the Intel-style one: its directive
/// words byte, word, skip and flag, which that syntax does not know.
bool is_default_only_keyword(std::string_view keyword_name);

}  // namespace tarvik
