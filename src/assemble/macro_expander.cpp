// Macros in both syntaxes: NAME MACRO params ... ENDM (.macro NAME params ... .endm), LOCAL,
// REPT, IRP and EXITM, and the object-like #define names. An expansion is text: it is read
// like an included file, one frame further in, so that its lines meet the same rules,
// diagnostics and listing as any other.
#include "assemble/macro_expander.h"

#include <algorithm>
#include <string>

#include "assemble/code_emitter.h"
#include "assemble/parser.h"
#include "assemble/stack_check.h"
#include "base/diagnostics.h"
#include "base/source_chars.h"
#include "listing/listing_writer.h"
#include "scan/intel_words.h"
#include "scan/keyword_table.h"
#include "scan/lexer.h"
#include "scan/symbol_table.h"

namespace tarvik {

namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && (is_blank(text.back()) || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

bool same_word(std::string_view a, std::string_view b) {
  return a.size() == b.size() && compare_nocase(a, b) == 0;
}

// The first word of `line` after blanks (and after a period, which the default syntax's
// directives have), and the word after it.
struct LineWords {
  std::string_view first;
  std::string_view second;
  bool period = false;
};

// The words are views into `line`, and a word that is missing comes back empty. `save MACRO r`
// gives `save` and `MACRO`, while `  .macro save r` gives `macro` and `save` with `period` set.
// Colons after the first word are skipped like blanks, so `save: MACRO` reads the same as `save
// MACRO`.
LineWords line_words(std::string_view line) {
  LineWords words;
  std::size_t at = 0;
  while (at < line.size() && is_blank(line[at])) ++at;
  if (at < line.size() && line[at] == '.') {
    words.period = true;
    ++at;
    while (at < line.size() && is_blank(line[at])) ++at;
  }
  std::size_t start = at;
  while (at < line.size() && (is_name_char(line[at]) || line[at] == '?')) ++at;
  words.first = line.substr(start, at - start);
  while (at < line.size() && (is_blank(line[at]) || line[at] == ':')) ++at;
  start = at;
  while (at < line.size() && is_name_char(line[at])) ++at;
  words.second = line.substr(start, at - start);
  return words;
}

}  // namespace

// Tells capture_body how a line changes the nesting and define_macro which lines are LOCAL lines.
// It looks at the first two words alone, without the lexer, because the lines of a body are
// gathered as text and are not parsed until they are expanded.
BodyWord body_word(std::string_view line, Syntax syntax) {
  const LineWords words = line_words(line);
  // The default syntax's words stand after a period, the Intel-style ones without.
  if ((syntax == Syntax::intel) == words.period) return BodyWord::none;
  if (syntax == Syntax::intel) {
    // In this syntax the macro's name stands before the word, so the second word is tested first.
    // In `save MACRO r` the first word is just a name and would fall through to none, and the
    // matching ENDM would then close the wrong body.
    if (find_intel_word(words.second) == TK_MACRO) return BodyWord::opens;
    switch (find_intel_word(words.first)) {
      case TK_ENDM:
        return BodyWord::closes;
      case TK_LOCAL:
        return BodyWord::local;
      case TK_REPT:
      case TK_IRP:
      case TK_IRPC:
        return BodyWord::opens;
      default:
        return BodyWord::none;
    }
  }
  switch (find_source_directive(words.first)) {
    case SourceDirective::end_macro:
      return BodyWord::closes;
    case SourceDirective::local:
      return BodyWord::local;
    case SourceDirective::macro:
    case SourceDirective::repeat:
    case SourceDirective::repeat_items:
      return BodyWord::opens;
    default:
      return BodyWord::none;
  }
}

// Splits at the commas that stand outside quotes and brackets. `a, <b, c>, "x,y"` gives three
// arguments: `a`, `b, c` and `"x,y"`. Quotes stay in the argument, and one pair of outer angle
// brackets is taken off at the end.
std::vector<std::string> split_arguments(std::string_view text) {
  std::vector<std::string> arguments;
  std::string current;
  int depth = 0;
  char quote = 0;
  bool any = false;
  for (const char c : text) {
    if (quote != 0) {
      current.push_back(c);
      if (c == quote) quote = 0;
      continue;
    }
    // Outside quotes a semicolon or newline ends the whole list, even while a bracket is still
    // open. Inside quotes neither does, because the quote branch above has already taken the
    // character.
    if (c == ';' || c == '\n') break;
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '<' || c == '(') {
      ++depth;
    } else if ((c == '>' || c == ')') && depth > 0) {
      // Both kinds of bracket share one depth. A closing bracket met at depth 0 fails the test and
      // is kept as ordinary text, so the depth cannot go below zero.
      --depth;
    } else if (c == ',' && depth == 0) {
      arguments.emplace_back(trim(current));
      current.clear();
      continue;
    }
    if (!is_blank(c)) any = true;
    current.push_back(c);
  }
  // Blank text gives no arguments at all, which lets `NAME` and `NAME()` match an empty parameter
  // list. After a comma the last piece counts even when empty: `a,` gives `a` and an empty
  // argument.
  if (any || !arguments.empty()) arguments.emplace_back(trim(current));
  for (std::string& argument : arguments) {
    // The brackets were kept until now so that they could shield commas. Only the outer pair goes:
    // `<a, <b, c>>` becomes `a, <b, c>`, which can be split again later.
    if (argument.size() >= 2 && argument.front() == '<' && argument.back() == '>') {
      argument = std::string(trim(std::string_view(argument).substr(1, argument.size() - 2)));
    }
  }
  return arguments;
}

// Makes one pass from left to right and does not look again at a value it has put in, so an
// argument that happens to spell another parameter's name is left alone. Words are compared
// without regard to case, and quoted text is copied unchanged.
std::string replace_words(std::string_view line, const std::vector<std::string>& names,
                          const std::vector<std::string>& values) {
  std::string result;
  result.reserve(line.size());
  char quote = 0;
  std::size_t at = 0;
  while (at < line.size()) {
    const char c = line[at];
    if (quote != 0) {
      result.push_back(c);
      if (c == quote) quote = 0;
      ++at;
      continue;
    }
    if (c == ';') {
      // The rest is copied as it stands, newlines included. Callers with a body of several lines
      // therefore pass it one line at a time; given whole, nothing after the first comment would
      // be replaced. An unclosed quote is confined to its line in the same way.
      result.append(line.substr(at));
      break;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      result.push_back(c);
      ++at;
      continue;
    }
    if (is_name_start(c) || c == '?') {
      std::size_t end = at;
      while (end < line.size() && (is_name_char(line[end]) || line[end] == '?')) ++end;
      const std::string_view word = line.substr(at, end - at);
      bool replaced = false;
      // The first matching name wins, so the order of `names` matters when a name occurs twice.
      // Names beyond the end of `values` are not replaced.
      for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
        if (same_word(word, names[i])) {
          result.append(values[i]);
          replaced = true;
          break;
        }
      }
      if (!replaced) result.append(word);
      // A & joins a parameter to the text beside it, and goes.
      if (end < line.size() && line[end] == '&') ++end;
      at = end;
      continue;
    }
    if (is_digit(c)) {
      // A number's letters (0FFH) are no word.
      std::size_t end = at;
      while (end < line.size() && is_name_char(line[end])) ++end;
      result.append(line.substr(at, end - at));
      at = end;
      continue;
    }
    // This catches an ampersand that does not directly follow a word. With n as 5, `1&n` copies
    // the number, drops the ampersand here and gives `15`; `L&n` loses it in the branch above and
    // gives `L5`. In `a & b` a blank follows the ampersand, so it stays as an operator.
    if (c == '&' && at + 1 < line.size() && is_name_start(line[at + 1])) {
      ++at;
      continue;
    }
    result.push_back(c);
    ++at;
  }
  return result;
}

// Macros and #define names are built up again in each pass, so that a use sees the definitions
// that stand before it. The kept texts and the label counter are reset for Pass::define alone,
// because keep() hands the same texts out again in Pass::emit.
void MacroExpander::start_pass(Pass pass) {
  pass_ = pass;
  replayed_ = 0;
  lines_ = 0;
  macros_.clear();
  defines_.clear();
  if (pass == Pass::define) {
    texts_.clear();
    next_unique_ = 0;
  }
}

// Macros are keyed by the address of the symbol entry, not by spelling. A second definition under
// the same entry replaces the first.
void MacroExpander::define(const SymbolEntry* name, MacroDefinition definition) {
  macros_.insert_or_assign(name, std::move(definition));
}

// Gives null when the name is no macro. The pointer leads into macros_, so it must not be held
// across start_pass, which clears that map.
const MacroDefinition* MacroExpander::find(const SymbolEntry* name) const {
  const auto found = macros_.find(name);
  return found == macros_.end() ? nullptr : &found->second;
}

void MacroExpander::define_text(std::string_view rest, Diagnostics& diag) {
  rest = trim(rest);
  std::size_t at = 0;
  while (at < rest.size() && (is_name_char(rest[at]) || rest[at] == '?')) ++at;
  if (at == 0 || !is_name_start(rest[0])) diag.fatal("#define needs a name");
  std::string name(rest.substr(0, at));
  // Names are stored in upper case, and each lookup folds its key the same way, which is what
  // makes #define names independent of case. A new lookup in defines_ has to fold too, or it would
  // miss.
  for (char& c : name) c = static_cast<char>(fold_upper(c));
  DefineText define;
  // A parenthesis right after the name, with no blank between, opens the parameter list.
  if (at < rest.size() && rest[at] == '(') {
    // The closing parenthesis is sought before the first semicolon, so that one inside a comment
    // cannot end the parameter list. The cut starts at 0, so `close` is still a position in
    // `rest`.
    const std::size_t close = rest.substr(0, rest.find(';')).find(')', at);
    if (close == std::string_view::npos) diag.fatal("#define " + name + "( needs its )");
    define.function = true;
    define.params = split_arguments(rest.substr(at + 1, close - at - 1));
    // An empty piece, as from `(a,)`, is rejected here. `()` gives an empty list, which is allowed
    // and defines a name that is used as `NAME()`.
    for (const std::string& param : define.params) {
      if (param.empty() || !is_name_start(param[0])) {
        diag.fatal("#define " + name + ": a parameter is not a name");
      }
    }
    at = close + 1;
  }
  std::string_view text = trim(rest.substr(at));
  // A comment after the text is no part of it.
  if (const std::size_t comment = text.find("//"); comment != std::string_view::npos) {
    text = trim(text.substr(0, comment));
  }
  if (const std::size_t comment = text.find(';'); comment != std::string_view::npos) {
    text = trim(text.substr(0, comment));
  }
  // The text may be empty. The name then still counts as defined, and substitution removes it from
  // a line.
  define.text = std::string(text);
  defines_.insert_or_assign(std::move(name), std::move(define));
}

bool MacroExpander::is_defined_text(std::string_view name) const {
  std::string key(name);
  for (char& c : key) c = static_cast<char>(fold_upper(c));
  return defines_.find(key) != defines_.end();
}

// A name that is not defined is passed over without a diagnostic, and so is whatever follows the
// name.
void MacroExpander::undefine_text(std::string_view rest) {
  rest = trim(rest);
  std::size_t at = 0;
  while (at < rest.size() && (is_name_char(rest[at]) || rest[at] == '?')) ++at;
  std::string key(rest.substr(0, at));
  for (char& c : key) c = static_cast<char>(fold_upper(c));
  if (const auto found = defines_.find(key); found != defines_.end()) defines_.erase(found);
}

// Rewrites a C-style condition into one the expression parser can read. `defined` is settled first
// and the #define names are put in last; the other way round, the name under test would already
// have become its text. With FOO defined and BAR as 1, `defined(FOO) && !BAR` becomes `1 && 0 ==
// 1`.
std::string MacroExpander::preprocessor_condition(std::string_view text, Diagnostics& diag) const {
  std::string result;
  std::size_t at = 0;
  while (at < text.size()) {
    // The `!` of `!=` is left alone. `!defined(X)` with X undefined becomes `0 == 0`, which is
    // true.
    if (text[at] == '!' && (at + 1 >= text.size() || text[at + 1] != '=')) {
      // C's negation, which binds more tightly than the comparison it becomes.
      result.append("0 == ");
      ++at;
      continue;
    }
    if (!is_name_start(text[at])) {
      result.push_back(text[at++]);
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && is_name_char(text[end])) ++end;
    if (!same_word(text.substr(at, end - at), "defined")) {
      result.append(text.substr(at, end - at));
      at = end;
      continue;
    }
    // defined NAME, or defined(NAME) with blanks anywhere.
    std::size_t from = end;
    while (from < text.size() && is_blank(text[from])) ++from;
    const bool parenthesis = from < text.size() && text[from] == '(';
    if (parenthesis) ++from;
    while (from < text.size() && is_blank(text[from])) ++from;
    std::size_t to = from;
    while (to < text.size() && (is_name_char(text[to]) || text[to] == '?')) ++to;
    // define_text stores no empty name, so `defined` with nothing after it gives 0.
    const bool defined = is_defined_text(text.substr(from, to - from));
    if (parenthesis) {
      while (to < text.size() && is_blank(text[to])) ++to;
      if (to < text.size() && text[to] == ')') ++to;
    }
    result.append(defined ? "1" : "0");
    at = to;
  }
  return has_defines() ? substitute_defines(result, diag) : result;
}

// Replaces the uses of function-like #define names, in one pass. With `ADD(a,b)` defined as `a+b`,
// `ADD(1, (2,3))` becomes `1+(2,3)`. Calls inside the replacement are not looked at here; the next
// round in substitute_defines finds them.
std::string MacroExpander::expand_define_calls(std::string_view line) const {
  std::string result;
  char quote = 0;
  std::size_t at = 0;
  while (at < line.size()) {
    const char c = line[at];
    if (quote != 0 || c == '"' || c == '\'') {
      if (quote == 0) {
        quote = c;
      } else if (c == quote) {
        quote = 0;
      }
      result.push_back(c);
      ++at;
      continue;
    }
    if (c == ';') {
      result.append(line.substr(at));
      break;
    }
    if (!is_name_char(c) && c != '?') {
      result.push_back(c);
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < line.size() && (is_name_char(line[end]) || line[end] == '?')) ++end;
    const std::string_view word = line.substr(at, end - at);
    std::string key(word);
    for (char& k : key) k = static_cast<char>(fold_upper(k));
    // A word that begins with a digit is taken whole but not looked up, so the letters of a number
    // such as 0FFH cannot match a name.
    const auto found = is_digit(c) ? defines_.end() : defines_.find(key);
    std::size_t open = end;
    while (open < line.size() && is_blank(line[open])) ++open;
    // A function-like name without a parenthesis after it is left as a plain word. Blanks may
    // stand before the parenthesis in a use, though not in the definition.
    if (found == defines_.end() || !found->second.function || open >= line.size() ||
        line[open] != '(') {
      result.append(word);
      at = end;
      continue;
    }
    // The arguments run to the parenthesis that closes the call's.
    std::size_t close = open + 1;
    int depth = 1;
    char inner = 0;
    // Parentheses inside quotes do not count. In `F((1),2)` the depth goes 1, 2, 1, 0 and the loop
    // stops on the last parenthesis. If `close` reaches the end of the line, the call is unclosed.
    for (; close < line.size(); ++close) {
      const char d = line[close];
      if (inner != 0) {
        if (d == inner) inner = 0;
      } else if (d == '"' || d == '\'') {
        inner = d;
      } else if (d == '(') {
        ++depth;
      } else if (d == ')' && --depth == 0) {
        break;
      }
    }
    std::vector<std::string> arguments;
    if (close < line.size()) arguments = split_arguments(line.substr(open + 1, close - open - 1));
    const DefineText& define = found->second;
    if (close >= line.size() || arguments.size() != define.params.size()) {
      // Not a use of the name as its definition wrote it: left as it stands.
      result.append(word);
      // Scanning goes on right after the name and not after the parenthesis, so uses among the
      // arguments are still expanded.
      at = end;
      continue;
    }
    result.append(replace_words(define.text, define.params, arguments));
    at = close + 1;
  }
  return result;
}

// Each round replaces the object-like names first and then the calls, until a round changes
// nothing. With SIZE as WIDTH and WIDTH as 8, `SIZE` becomes `WIDTH`, then `8`, and the third
// round ends the loop. A text that names itself stops after 32 rounds and keeps the name.
std::string MacroExpander::substitute_defines(std::string_view line, Diagnostics& diag) const {
  std::vector<std::string> names;
  std::vector<std::string> values;
  bool calls = false;
  for (const auto& [name, define] : defines_) {
    if (define.function) {
      calls = true;
      continue;
    }
    names.push_back(name);
    values.push_back(define.text);
  }
  // A text may name another #define; a name is replaced at most 32 times over.
  std::string result(line);
  for (int round = 0; round < 32; ++round) {
    std::string next = replace_words(result, names, values);
    if (calls) next = expand_define_calls(next);
    // The round limit alone does not bound the size. With X defined as `X X`, each round doubles
    // the line, and the sixteenth would give 131071 characters, so the length is tested in every
    // round.
    if (next.size() > max_define_line) {
      diag.fatal("#define names make a line longer than 65536 characters");
    }
    if (next == result) break;
    result = std::move(next);
  }
  return result;
}

// Puts the arguments and fresh label names into the body and returns the text without entering it.
// The caller passes it to keep() and leaves it pending.
std::string MacroExpander::expand_call(const MacroDefinition& macro, std::string_view arguments,
                                       Syntax syntax, Diagnostics& diag) {
  std::vector<std::string> values = split_arguments(arguments);
  if (values.size() > macro.params.size()) {
    diag.fatal("Macro " + macro.name + " takes " + std::to_string(macro.params.size()) +
               " arguments, not " + std::to_string(values.size()));
  }
  // Parameters without an argument become empty text. This also keeps `values` level with `names`,
  // so that the local labels added below pair up correctly.
  values.resize(macro.params.size());
  std::vector<std::string> names = macro.params;
  // Each expansion's local labels are names of their own.
  ++next_unique_;
  for (const std::string& local : macro.locals) {
    names.push_back(local);
    values.push_back(syntax == Syntax::intel ? "??" + std::to_string(next_unique_) + local
                                             : local + "__" + std::to_string(next_unique_));
  }
  std::string text;
  std::size_t at = 0;
  while (at < macro.body.size()) {
    const std::size_t end = macro.body.find('\n', at);
    const std::size_t stop = end == std::string::npos ? macro.body.size() : end + 1;
    // The body is replaced line by line, each with its newline, because replace_words stops
    // replacing at the first semicolon it meets.
    text += replace_words(std::string_view(macro.body).substr(at, stop - at), names, values);
    at = stop;
  }
  return text;
}

std::string MacroExpander::expand_repeat(std::string_view body, std::int32_t count,
                                         Diagnostics& diag) {
  std::string text;
  // A count of zero gives empty text. Leaving here also keeps a negative count from turning into a
  // huge size_t below.
  if (body.empty() || count <= 0) return text;
  // Judged before the text is made, so that every repetition is there or none: a body that
  // the limit of lines would stop, or one too long to repeat that often in memory, is fatal.
  const auto repeats = static_cast<std::size_t>(count);
  const auto lines = static_cast<std::size_t>(std::count(body.begin(), body.end(), '\n'));
  // Compares the new lines with what is left of the pass's allowance, and the min keeps the
  // subtraction from wrapping. With 990000 lines used, a body of 3 lines repeated 4000 times needs
  // 12000 where 10000 remain, and is fatal. Nothing is charged here: count_lines does that when
  // the text is entered.
  if (lines * repeats > max_lines - std::min(lines_, max_lines)) {
    diag.fatal("Macro expansions give more than 1000000 lines");
  }
  // The limit of lines does not bound a body of few but long lines, so the size is tested as well,
  // before the reserve.
  if (body.size() * repeats > max_text) {
    diag.fatal("REPT gives more than 16 MB of text");
  }
  text.reserve(body.size() * repeats);
  for (std::size_t i = 0; i < repeats; ++i) text.append(body);
  return text;
}

std::string MacroExpander::expand_items(std::string_view body, std::string_view param,
                                        std::string_view items, Diagnostics& diag) {
  std::string list(trim(items));
  if (list.size() < 2 || list.front() != '<' || list.back() != '>') {
    diag.fatal("IRP needs its items in angle brackets: IRP name, <a, b, c>");
  }
  // With the outer brackets gone, the items are split like macro arguments: `<a, <b, c>>` gives
  // `a` and `b, c`. `<>` gives no items, so the body is left out altogether.
  const std::vector<std::string> values = split_arguments(list.substr(1, list.size() - 2));
  const std::vector<std::string> names{std::string(param)};
  std::string text;
  for (const std::string& value : values) {
    std::size_t at = 0;
    while (at < body.size()) {
      const std::size_t end = body.find('\n', at);
      const std::size_t stop = end == std::string::npos ? body.size() : end + 1;
      text += replace_words(body.substr(at, stop - at), names, {value});
      at = stop;
    }
  }
  return text;
}

// Repeats the body once for each character, without splitting at commas. For `IRPC x, <A1>` a body
// of `DB x` gives `DB A` and `DB 1`. Blanks and commas inside the brackets are characters like the
// others and get a repetition each.
std::string MacroExpander::expand_chars(std::string_view body, std::string_view param,
                                        std::string_view chars) {
  // The characters run to a comment; angle brackets may stand around them.
  std::string_view list = trim(chars.substr(0, chars.find(';')));
  if (list.size() >= 2 && list.front() == '<' && list.back() == '>') {
    list = list.substr(1, list.size() - 2);
  }
  const std::vector<std::string> names{std::string(param)};
  std::string text;
  for (const char c : list) {
    const std::vector<std::string> value{std::string(1, c)};
    std::size_t at = 0;
    while (at < body.size()) {
      const std::size_t end = body.find('\n', at);
      const std::size_t stop = end == std::string::npos ? body.size() : end + 1;
      text += replace_words(body.substr(at, stop - at), names, value);
      at = stop;
    }
  }
  return text;
}

// In Pass::emit the new text is dropped and the one recorded at the same position is returned.
// Local labels thus keep their names from the earlier pass, although next_unique_ has moved on.
// This needs the expansions to come in the same order in both passes, so each of them has to go
// through here exactly once.
std::string_view MacroExpander::keep(std::string text) {
  if (pass_ == Pass::emit && replayed_ < texts_.size()) return texts_[replayed_++];
  texts_.push_back(std::move(text));
  // A text added during Pass::emit counts as already replayed. Otherwise the next call would find
  // it still waiting and return it in place of its own.
  if (pass_ == Pass::emit) ++replayed_;
  return texts_.back();
}

void MacroExpander::count_lines(std::string_view text, Diagnostics& diag) {
  std::size_t lines = 0;
  for (const char c : text) {
    if (c == '\n') ++lines;
  }
  // The total runs over the whole pass, not one expansion, and start_pass sets it back to zero.
  lines_ += lines;
  if (lines_ > max_lines) diag.fatal("Macro expansions give more than 1000000 lines");
}

// ---- the parser's side ----

///  names ::= TK_IDENT (',' TK_IDENT)* | (empty)
std::vector<std::string> Parser::parse_name_list() {
  const StackCheck check(depth_);
  std::vector<std::string> names;
  // Counts what has been shifted, commas included, for the reduction below: `a, b` makes 3.
  int symbols = 0;
  while (peek() == TK_IDENT) {
    names.emplace_back(peek_value().symbol->name);
    shift();
    ++symbols;
    if (peek() != ',') break;
    shift();
    ++symbols;
  }
  if (peek() != '\n') syntax_error();
  if (symbols == 0) {
    // An empty list has shifted nothing that could be reduced, yet it still takes a place on the
    // parser's stack, so the depth goes up by hand.
    ++depth_;
  } else {
    reduce(symbols);
  }
  return names;
}

const MacroDefinition* Parser::macro_named(const SymbolEntry& name) const {
  return macros_.find(&name);
}

// Gathers the lines up to the closing word that matches the opener already read, and lists each
// one as it goes. Inner MACRO, REPT and IRP blocks stay in the body as text, closers included, and
// are handled when the body is expanded.
std::string Parser::capture_body() {
  std::string body;
  int depth = 1;
  const int opened_at = state_.line_number;
  for (;;) {
    if (lexer_.at_end_of_source()) {
      // Reported on the line that opened the body.
      state_.line_number = opened_at;
      diag_.fatal("Macro body without its ENDM");
    }
    const std::string_view line = lexer_.peek_line();
    const BodyWord word = body_word(line, state_.syntax);
    if (word == BodyWord::opens) ++depth;
    if (word == BodyWord::closes) --depth;
    body.append(line);
    body.push_back('\n');
    const std::string_view text = lexer_.skip_line();
    list_statement(text, false);
    if (depth == 0) {
      // The closing line was appended before the depth was tested, so it is cut off again, with
      // one more character for its newline.
      body.resize(body.size() - line.size() - 1);
      return body;
    }
  }
}

void Parser::define_macro(SymbolEntry& name, std::vector<std::string> params) {
  MacroDefinition macro;
  macro.name = std::string(name.name);
  macro.params = std::move(params);
  std::string body = capture_body();
  // LOCAL lines at the start of the body name its local labels.
  std::size_t at = 0;
  while (at < body.size()) {
    // capture_body ends each line with a newline, so this search succeeds for as long as the loop
    // runs.
    const std::size_t end = body.find('\n', at);
    const std::string_view line = std::string_view(body).substr(at, end - at);
    // The first line that is not a LOCAL line ends the search. A LOCAL further down stays in the
    // body and adds no name to `locals`.
    if (body_word(line, state_.syntax) != BodyWord::local) break;
    // Skips the blanks and the period and then the five letters of the word itself, so `  .local
    // a, b` leaves ` a, b` to be split.
    std::string_view rest = line.substr(line.find_first_not_of(" \t.") + 5);
    for (const std::string& local : split_arguments(rest)) macro.locals.push_back(local);
    at = end + 1;
  }
  macro.body = body.substr(at);
  macros_.define(&name, std::move(macro));
}

// The name must already be a macro, since the result of macro_named is used without a test. The
// expansion is only made ready here; run_line_actions enters it once the statement's line is
// finished.
void Parser::prepare_macro_call(SymbolEntry& name) {
  const MacroDefinition* macro = macro_named(name);
  for (const SourceFrame& frame : frames_) {
    // Looks at all open frames and not just the innermost, so a macro that comes back to itself
    // through another one is caught as well.
    if (frame.expansion && same_word(frame.macro, macro->name)) {
      diag_.fatal("Macro " + macro->name + " calls itself",
                  {.message = "a recursive macro would expand without end",
                   .hint = "repeat with REPT, or call a subroutine"});
    }
  }
  const std::string_view arguments = lexer_.take_rest_of_line();
  // The line has ended as at its newline token, which the statement's rule now takes.
  lookahead_ = '\n';
  std::string text = macros_.expand_call(*macro, arguments, state_.syntax, diag_);
  pending_expansion_ = macros_.keep(std::move(text));
  pending_expansion_macro_ = macro->name;
  line_work_ = true;
}

///  statement ::= REPT expr | IRP TK_IDENT ',' items | IRPC TK_IDENT ',' text
///                (.rept and .irp in the default syntax)
void Parser::parse_repeat(int word) {
  shift();
  if (word != TK_REPT) {
    if (peek() != TK_IDENT) syntax_error();
    pending_param_ = std::string(peek_value().symbol->name);
    shift();
    if (peek() != ',') syntax_error();
    shift();
    // The items are taken as raw text, since splitting them is the expander's work. They are
    // copied because they are used only after the body's lines have been read.
    pending_items_ = std::string(lexer_.take_rest_of_line());
    lookahead_ = '\n';
    reduce(3);
    pending_body_ = word == TK_IRP ? PendingBody::irp : PendingBody::irpc;
    line_work_ = true;
    return;
  }
  const std::int32_t count = parse_address_expr();
  reduce(2);
  if (count < 0) diag_.fatal("REPT count is negative");
  pending_count_ = count;
  pending_body_ = PendingBody::rept;
  line_work_ = true;
}

void Parser::exit_macro() {
  bool inside = false;
  for (const SourceFrame& frame : frames_) inside = inside || frame.expansion;
  if (!inside) diag_.fatal("EXITM outside a macro");
  // Only a mark is set here. The rest of the expansion is skipped in run_line_actions, after the
  // EXITM line itself has been dealt with.
  exit_pending_ = true;
  line_work_ = true;
}

// Does the work that statements have put off until their line is complete. The steps keep their
// order: a body is read from the current source before any expansion is entered on top of it, and
// an exit skips the rest of that source before a new one begins.
void Parser::run_line_actions() {
  line_work_ = false;
  // A REPT's or IRP's body follows its line: the expansion names the line that opened it.
  const int call_line = state_.line_number;
  if (pending_include_ != nullptr) {
    const SourceFile& file = *pending_include_;
    pending_include_ = nullptr;
    enter_included_file(file);
  }
  if (pending_body_ != PendingBody::none) {
    const PendingBody kind = pending_body_;
    pending_body_ = PendingBody::none;
    // A macro definition gives no text of its own, so there is nothing to keep or enter.
    if (kind == PendingBody::macro) {
      define_macro(*pending_macro_, std::move(pending_params_));
      return;
    }
    const std::string body = capture_body();
    std::string text;
    switch (kind) {
      case PendingBody::rept:
        text = macros_.expand_repeat(body, pending_count_, diag_);
        pending_expansion_macro_ = "REPT";
        break;
      case PendingBody::irp:
        text = macros_.expand_items(body, pending_param_, pending_items_, diag_);
        pending_expansion_macro_ = "IRP";
        break;
      default:
        text = macros_.expand_chars(body, pending_param_, pending_items_);
        pending_expansion_macro_ = "IRPC";
        break;
    }
    pending_expansion_ = macros_.keep(std::move(text));
  }
  if (exit_pending_) {
    exit_pending_ = false;
    // The rest of the innermost expansion is left out, its open blocks with it.
    conditionals_.drop_from(source_depth());
    while (!lexer_.at_end_of_source()) lexer_.skip_line();
  }
  // The test is on the pointer and not on the length. An expansion that came out empty, as from
  // REPT 0, still has a non-null pointer and is entered like any other; null means that none is
  // pending.
  if (pending_expansion_.data() != nullptr) {
    const std::string_view text = pending_expansion_;
    // Cleared before entering, so that a later call cannot enter the same text again.
    pending_expansion_ = {};
    enter_expansion(text, pending_expansion_macro_, call_line);
  }
}

// Pushes a frame that remembers the current source's name and file, then hands the text to the
// lexer. The depth and the lines are checked first, so neither a frame nor a source is added for
// an expansion over the limits.
void Parser::enter_expansion(std::string_view text, std::string_view what, int call_line,
                             bool in_place, bool unlisted) {
  std::size_t expansions = 0;
  for (const SourceFrame& frame : frames_) {
    if (frame.expansion) ++expansions;
  }
  if (expansions >= MacroExpander::max_depth) {
    diag_.fatal("Macro expansions nested deeper than 32 levels");
  }
  macros_.count_lines(text, diag_);
  // A line rewritten in its place stands where it stood: the expansion or file around it.
  const SourceFrame* enclosing = nullptr;
  for (auto frame = frames_.rbegin(); frame != frames_.rend(); ++frame) {
    if (!frame->in_place) {
      enclosing = &*frame;
      break;
    }
  }
  if (in_place) {
    // The frame takes over the macro and origin of what surrounds it, so a rewritten line inside a
    // macro still counts as that macro's. The recursion check and the names of deeper expansions
    // depend on this.
    frames_.push_back(SourceFrame{true, std::string(state_.source_name),
                                  enclosing != nullptr ? enclosing->macro : std::string(what),
                                  enclosing != nullptr ? enclosing->origin : std::string(),
                                  state_.source_name, state_.source_file, true, unlisted,
                                  what == "#define"});
    ++in_place_frames_;
    lexer_.enter_source(text);
    // Its diagnostics name the line as written, in its own source.
    state_.line_number = call_line;
    return;
  }
  // Its lines' diagnostics name the call: the file and line of the call (and, for a call in
  // another expansion, that expansion's line too), and the macro.
  const std::string line = "line " + std::to_string(call_line);
  std::string origin;
  std::string name;
  if (enclosing != nullptr && enclosing->expansion) {
    origin = enclosing->origin;
    name = origin + ", " + enclosing->macro + " " + line;
  } else {
    origin = state_.source_name.empty() ? line : std::string(state_.source_name) + " " + line;
    name = origin;
  }
  name += ", in " + std::string(what);
  frames_.push_back(SourceFrame{true, std::move(name), std::string(what), std::move(origin),
                                state_.source_name, state_.source_file});
  lexer_.enter_source(text);
  // The name was moved into the frame, so it is read back from there. This has to follow the push,
  // which stores the former source name.
  state_.source_name = frames_.back().name;
}

}  // namespace tarvik
