#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_state.h"

namespace tarvik {

class Diagnostics;
struct SymbolEntry;

/// A macro as its definition wrote it: the names of its parameters and of its LOCAL labels,
/// and the lines of its body, each with its line feed.
struct MacroDefinition {
  std::string name;
  std::vector<std::string> params;
  std::vector<std::string> locals;
  std::string body;
};

/// What a line of a body does to the nesting of the bodies around it.
enum class BodyWord : std::uint8_t { none, opens, closes, local };

/// The macros and the object-like #define names of a run, and the texts their uses expand
/// to. Parameters are replaced as text, word by word, outside strings and comments. The first
/// pass makes every expansion's text and keeps it; the second pass takes the same texts again
/// in the same order, so that both read exactly the same lines.
class MacroExpander {
 public:
  static constexpr std::size_t max_depth = 32;
  static constexpr std::size_t max_lines = 1000000;
  /// The most text one REPT may make.
  static constexpr std::size_t max_text = std::size_t{16} << 20;

  /// Starts a pass: the second takes the first pass's expansions again.
  void start_pass(Pass pass);
  /// Whether no macro and no #define name has been defined.
  bool empty() const { return macros_.empty() && defines_.empty(); }
  bool has_defines() const { return !defines_.empty(); }
  /// Whether `name` is a #define name (letter case aside).
  bool is_defined_text(std::string_view name) const;
  /// `#undef NAME`: NAME stands for itself again.
  void undefine_text(std::string_view rest);

  void define(const SymbolEntry* name, MacroDefinition definition);
  const MacroDefinition* find(const SymbolEntry* name) const;

  /// `#define NAME text`: NAME stands for the text from here on; `#define NAME(a, b) text`:
  /// NAME(x, y) stands for the text with a and b replaced by x and y.
  void define_text(std::string_view rest, Diagnostics& diag);
  /// The condition of a #if or #elif as an expression: defined(NAME) and defined NAME are 1
  /// or 0, !x is 0 == x, and the #define names are replaced by their texts.
  std::string preprocessor_condition(std::string_view text, Diagnostics& diag) const;
  /// `line` with every #define name replaced by its text; `line` itself when none occurs.
  /// A line that the names would make longer than max_define_line characters is fatal (a
  /// name whose text names it twice doubles the line each time round).
  std::string substitute_defines(std::string_view line, Diagnostics& diag) const;
  static constexpr std::size_t max_define_line = 65536;

  /// The expansion of a call of `macro` with the argument text `arguments`.
  std::string expand_call(const MacroDefinition& macro, std::string_view arguments, Syntax syntax,
                          Diagnostics& diag);
  /// `body` `count` times, or once per item of `items` with `param` replaced by the item.
  std::string expand_repeat(std::string_view body, std::int32_t count, Diagnostics& diag);
  std::string expand_items(std::string_view body, std::string_view param, std::string_view items,
                           Diagnostics& diag);
  /// `body` once per character of `chars` (up to a comment, angle brackets around it
  /// dropped), with `param` replaced by the character.
  std::string expand_chars(std::string_view body, std::string_view param, std::string_view chars);

  /// Keeps the text of an expansion (first pass) or gives the same one back (second pass):
  /// the text stays put for the run.
  std::string_view keep(std::string text);
  /// Counts the lines of an expansion toward the run's limit; fatal beyond it.
  void count_lines(std::string_view text, Diagnostics& diag);

 private:
  std::map<const SymbolEntry*, MacroDefinition> macros_;
  /// A #define name's text, and the names of its parameters when it is written NAME(a, b).
  struct DefineText {
    bool function = false;
    std::vector<std::string> params;
    std::string text;
  };
  /// The uses NAME(arguments) of the function-like #define names in `line` replaced.
  std::string expand_define_calls(std::string_view line) const;

  std::map<std::string, DefineText, std::less<>> defines_;  ///< Upper-cased names.
  std::deque<std::string> texts_;
  std::size_t replayed_ = 0;
  Pass pass_ = Pass::define;
  std::size_t lines_ = 0;
  unsigned next_unique_ = 0;
};

/// Splits a macro call's argument text at its top-level commas (angle brackets, parentheses
/// and quotes group), dropping a comment after it and the angle brackets around an argument.
std::vector<std::string> split_arguments(std::string_view text);

/// Replaces in `line` each word that `names` holds (compared without regard to letter case)
/// by the text at the same index of `values`, outside strings and comments.
std::string replace_words(std::string_view line, const std::vector<std::string>& names,
                          const std::vector<std::string>& values);

/// The word of a body line that nests: MACRO, REPT, IRP (.macro, .rept, .irp) open, ENDM
/// (.endm) closes, LOCAL (.local) names local labels.
BodyWord body_word(std::string_view line, Syntax syntax);

}  // namespace tarvik
