/*
 * Turns a failed line of 8051 assembler source into a diagnostic with a position, a message, a
 * hint and sometimes a text replacement. For a syntax error the line's tokens are first sorted
 * into a TokenLine (label, statement, word), which joins the parser's found and expected tokens in
 * an ErrorSite. Explainers then look at the site in a fixed order, the first answer wins, and a
 * plain expected/unexpected message is the fallback. Operand hints are mostly computed from the
 * instruction form table, so they follow its rows. Offsets count from the start of the source, not
 * of the line, and no state is kept between calls.
 */
#include "assemble/explanations.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <span>
#include <utility>

#include "assemble/instruction_forms.h"
#include "base/source_chars.h"
#include "base/text_sink.h"
#include "scan/keyword_table.h"
#include "scan/lexer.h"
#include "scan/symbol_table.h"
#include "scan/token.h"

namespace tarvik {

namespace {

// Doubles as the mark for an absent label or word in TokenLine, besides being the result of a
// failed search.
constexpr std::size_t npos = std::string_view::npos;
constexpr int end_of_input = 0;
// One above the largest byte value, so a NUL byte in the source cannot be mistaken for kind 0, the
// end of the input. Range tests such as `found < 256` and `found > 256` below both leave it out.
constexpr int stray_nul = 256;

std::string quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

// "a", "a or b", "a, b or c": the items with commas and `last_joint` before the last.
std::string joined(const std::vector<std::string>& items, std::string_view last_joint) {
  std::string result;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) result += i + 1 == items.size() ? last_joint : std::string_view(", ");
    result += items[i];
  }
  return result;
}

// Whether a token of this kind can begin an operand of some instruction.
bool begins_operand(int kind) {
  // Punctuation tokens use their character code as their kind, which is why character literals can
  // be compared with the TK_ values here.
  return kind == TK_IDENT || kind == TK_NUMBER || kind == TK_STRING || is_operand_word(kind) ||
         kind == '#' || kind == '@' || kind == '(' || kind == '-' || kind == '*' || kind == '/' ||
         kind == '!';
}
// Whether a token of this kind can begin an expression.
bool begins_value(int kind) {
  return kind == TK_IDENT || kind == TK_NUMBER || kind == '(' || kind == '-' || kind == '*';
}

// The characters that are tokens of the grammar; every other one is foreign to the language.
bool is_grammar_char(int c) {
  // The caller passes values from 1 to 255. Bytes from 128 up are not in the list and so come out
  // as foreign, and the newline is listed because it is a token that ends the line.
  return std::string_view(".:,#@()+-*/%|&<>!\n").find(static_cast<char>(c)) != npos;
}

// Returns 0 for a word that is not reserved. The length test turns away empty and overlong words
// before the table is searched.
int keyword_kind(std::string_view word) {
  if (word.empty() || word.size() > longest_keyword) return 0;
  const KeywordEntry* entry = find_keyword(word);
  return entry != nullptr ? entry->token : 0;
}

// The current line as the lexer found it, its newline (or the end of the input) the last of
// its tokens: an optional label, and the statement's first word (after the period of a
// directive). The offsets are in the source.
struct TokenLine {
  std::string_view source;
  std::span<const LineToken> tokens;  // without the newline
  std::size_t end = 0;                // the line feed or the end of the source
  std::size_t comment = 0;            // where the newline begins: its comment, or `end`
  std::size_t label = npos;           // a name that starts the line and is no reserved word
  std::size_t label_end = 0;
  bool label_colon = false;
  std::size_t statement = 0;  // first character of the statement
  bool directive = false;
  std::size_t word = npos;  // the statement's word: a mnemonic, or the word after '.'
  std::size_t word_end = 0;
  int word_kind = 0;

  // `at` if a token holds it, else where the next token begins: past the blanks at `at`.
  std::size_t skip_blanks(std::size_t at) const {
    // From the end of the line on there is nothing to skip, so the offset comes back unchanged and
    // repeated calls cannot run into the next line.
    if (at >= end) return at;
    for (const LineToken& token : tokens) {
      // Tokens are in source order, so the first one that ends after `at` either holds it or is
      // the next one. With tokens at 4..7 and 9..10, offset 5 stays 5 and offset 7 moves to 9.
      if (token.end > at) return std::max(token.start, at);
    }
    // Behind the last token only blanks and the comment are left, so the answer is where the
    // comment begins, or `at` if that is later.
    return std::max(comment, at);
  }
  // Past the name characters from `at`, which may run on into a token that touches the last.
  std::size_t name_end(std::size_t at) const {
    // Works across tokens because the lexer may split one run of name characters: "12G" can be a
    // number followed by a name. A gap before the next token, or a character inside a token that
    // no name holds, ends the run.
    for (const LineToken& token : tokens) {
      if (token.end <= at) continue;
      if (token.start > at) break;
      while (at < token.end && is_name_char(source[at])) ++at;
      if (at < token.end) break;
    }
    return at;
  }
  // Past the last token that begins before `at`, but not before `from`: where the blanks
  // before `at` begin.
  std::size_t blanks_before(std::size_t at, std::size_t from) const {
    // Keeps the end of the latest token that begins before `at`, cut back to `at` if that token
    // reaches over it. With no such token the result is `from`.
    std::size_t before = from;
    for (const LineToken& token : tokens) {
      if (token.start >= at) break;
      before = std::min(token.end, at);
    }
    return std::max(before, from);
  }
  // The last character before `at` that is not a blank, after `from`; or 0.
  char previous_char(std::size_t at, std::size_t from) const {
    // A result of '\0' means that nothing stands between `from` and `at`; callers that search for
    // the character in a list have to allow for it.
    const std::size_t before = blanks_before(at, from);
    return before > from ? source[before - 1] : '\0';
  }
  // The first token of `kind` from `from` on, or none.
  const LineToken* find(int kind, std::size_t from) const {
    // Goes by where a token begins, so a token that starts before `from` is passed over even if it
    // extends beyond it.
    for (const LineToken& token : tokens) {
      if (token.start >= from && token.kind == kind) return &token;
    }
    return nullptr;
  }
  // The tokens of `kind` that begin from `from` up to `to`.
  int count(int kind, std::size_t from, std::size_t to) const {
    int count = 0;
    for (const LineToken& token : tokens) {
      // The comparison adds 1 or 0. The range is half open: a token that begins exactly at `to` is
      // not counted.
      count += token.start >= from && token.start < to && token.kind == kind;
    }
    return count;
  }
  // Accepts offsets that are out of range or in the wrong order and returns an empty view for
  // them, so callers need not check. The view points into the source and is not a copy.
  std::string_view text(std::size_t from, std::size_t to) const {
    from = std::min(from, end);
    // std::clamp requires its lower bound not to exceed the upper one, so `from` has to be cut to
    // `end` first.
    to = std::clamp(to, from, end);
    return source.substr(from, to - from);
  }
  // Lower case, because the mnemonic comparisons in the explanations are made against lower-case
  // literals. Empty if the statement has no word.
  std::string word_text() const {
    return word == npos ? std::string() : lower_ascii(text(word, word_end));
  }
};

// Walks the line once from left to right: label, colon, period, word. For "loop: mov a, b" at
// offset 0 the label is 0..4, the statement begins at 6 and the word is 6..9. For "loop .equ 5"
// the label has no colon, the statement begins at the period and the word is "equ".
TokenLine line_of(const SourceLineAt& line) {
  TokenLine shape;
  shape.source = line.source;
  const std::span<const LineToken> all = line.tokens;
  if (all.empty()) {
    // No tokens: an empty line where the source ends.
    shape.end = shape.comment = shape.statement = line.source.size();
    return shape;
  }
  // The newline token takes in the comment before it: its start is where the comment begins and
  // its end is past the line feed. It is kept out of `tokens` so that searches see the statement
  // alone.
  const LineToken& newline = all.back();
  shape.tokens = all.first(all.size() - 1);
  // One back from the token's end is the line feed itself. At the end of the input there is no
  // line feed to step back over. The cut to the source size keeps later indexing in range.
  shape.end = std::min(newline.kind == '\n' ? newline.end - 1 : newline.end, line.source.size());
  shape.comment = std::min(newline.start, shape.end);
  const auto begins_name = [&shape](std::size_t at) {
    return at < shape.end && is_name_start(shape.source[at]);
  };
  std::size_t at = shape.skip_blanks(std::min(line.line_start, shape.end));
  if (begins_name(at)) {
    const std::size_t name_end = shape.name_end(at);
    // A reserved word at the start of a line is the statement, not a label. Any other name is
    // taken as a label even without a colon, so a misspelt "mvo a, #1" has "mvo" as its label;
    // explain_after_label sorts that out.
    if (keyword_kind(shape.text(at, name_end)) == 0) {
      shape.label = at;
      shape.label_end = name_end;
      at = shape.skip_blanks(name_end);
      // The colon has to be the very next token. Accepting the first colon found anywhere would
      // tie the label to one further along the line.
      if (const LineToken* colon = shape.find(':', at); colon != nullptr && colon->start == at) {
        shape.label_colon = true;
        at = shape.skip_blanks(at + 1);
      }
    }
  }
  // For a directive the statement includes the period, so messages and replacements that start
  // here cover ".equ" and not just "equ".
  shape.statement = at;
  if (at < shape.end && shape.source[at] == '.') {
    shape.directive = true;
    at = shape.skip_blanks(at + 1);
  }
  // If no name follows, `word` stays npos and `word_kind` stays 0, which the explanations read as
  // a missing word.
  if (begins_name(at)) {
    shape.word = at;
    shape.word_end = shape.name_end(at);
    shape.word_kind = keyword_kind(shape.text(shape.word, shape.word_end));
  }
  return shape;
}

// The text from `from` to `to` with its blanks run together and trimmed.
std::string collapsed(std::string_view text) {
  // A run of blanks is only remembered, and written as one space when another character follows,
  // which drops blanks at both ends. "  mov   a, b  " becomes "mov a, b".
  std::string result;
  bool blank = false;
  for (const char c : text) {
    if (is_blank(c)) {
      blank = true;
      continue;
    }
    if (blank && !result.empty()) result.push_back(' ');
    blank = false;
    result.push_back(c);
  }
  return result;
}

// The statement as written, from its first word to its comment.
std::string statement_text(const TokenLine& shape) {
  return collapsed(shape.text(shape.statement, shape.comment));
}

// Tokens whose text would not show in a message are put into words. A string is named by its kind,
// so its own quotes do not end up inside the message's quotes.
std::string describe_found(int kind, std::string_view text) {
  if (kind == '\n') return "the end of the line";
  if (kind == end_of_input) return "the end of the input";
  if (kind == stray_nul) return "a NUL byte";
  if (kind == TK_STRING) return "a string";
  return quoted(text);
}

// For a token the parser wanted. Kinds below 128 are single characters and are shown quoted; named
// tokens without a case of their own become "more".
std::string describe_expected(int kind) {
  switch (kind) {
    case TK_A:
      return "A";
    case TK_AB:
      return "AB";
    case TK_C:
      return "C";
    case TK_DPTR:
      return "DPTR";
    case TK_BITSEL:
      return "a bit number .0 to .7";
    case '\n':
      return "the end of the line";
    default:
      return kind > 0 && kind < 128 ? quoted(std::string(1, static_cast<char>(kind)))
                                    : std::string("more");
  }
}

// The name that ends just before `at` (blanks between allowed), or npos.
std::size_t previous_name(const TokenLine& shape, std::size_t at, std::size_t from) {
  // Walks back over blanks and then over name characters. A run that starts with a digit is a
  // number and gives npos, as does an offset with no name before it.
  at = shape.blanks_before(at, from);
  std::size_t begin = at;
  while (begin > from && is_name_char(shape.source[begin - 1])) --begin;
  if (begin == at || !is_name_start(shape.source[begin])) return npos;
  return begin;
}

// The statement with `insert` put in before `at`: what the line would read with the missing
// token in place.
std::string with_inserted(const TokenLine& shape, std::size_t at, std::string_view insert) {
  // Both halves are collapsed, so the blanks put in here are the only ones at the joint. A comma
  // closes up to the text before it, "mov a 5" giving "mov a, 5"; another token closes up to the
  // text after it, "mov a, 5" with '#' giving "mov a, #5".
  std::string before = collapsed(shape.text(shape.statement, at));
  const std::string after = collapsed(shape.text(at, shape.comment));
  if (insert == ",") {
    before += ", ";
  } else {
    before += " ";
    before += insert;
  }
  return before + after;
}

// The words of other assemblers and languages that learners write, and what TARVIK says.
std::string alias_hint(std::string_view word) {
  // One row holds the words that share a hint. Each list has a blank before and after every word,
  // the outer two included, because the search depends on them.
  struct Alias {
    std::string_view words;
    std::string_view hint;
  };
  static constexpr std::array<Alias, 10> aliases = {{
      {" call jsr bsr ", "call a subroutine with 'lcall', or 'acall' within its 2K page"},
      {" jump goto bra br jr jp ", "jump with 'sjmp', 'ajmp' or 'ljmp'"},
      {" ld lda ldi sta st move movw ", "the 8051 moves with 'mov'"},
      {" halt hlt stop ", "loop in place with 'sjmp *'"},
      {" ds rs rmb res defs space ", "reserve bytes with '.skip'"},
      {" defb fcb ascii asciz string text str fcc ", "write bytes and text with '.db'"},
      {" defw fdb ", "write 16-bit words with '.dw'"},
      {" set define equate eq ", "name a value with '.equ NAME, VALUE'"},
      {" bit sbit ", "name a bit with '.flag NAME, BASE.BIT'"},
      {" cseg dseg rseg segment section area using public extern extrn include ",
       "a program is one source file, placed with '.org'"},
  }};
  // The blanks around the key make it match whole words: " ld " is not found inside " lda ". An
  // empty word becomes two blanks, which occur in no list, so it gets no hint.
  const std::string key = " " + lower_ascii(word) + " ";
  for (const Alias& alias : aliases) {
    if (alias.words.find(key) != npos) return std::string(alias.hint);
  }
  return std::string();
}

// The hint for a word that begins a statement but is no mnemonic.
std::string unknown_word_hint(std::string_view word, bool line_ends) {
  // Known foreign words go first, since some are also one letter away from a mnemonic: "call"
  // would otherwise be answered with a spelling guess. The colon hint is the last resort, for a
  // name that stands alone on its line.
  std::string hint = alias_hint(word);
  if (!hint.empty()) return hint;
  const std::string close = close_mnemonics(word);
  if (!close.empty()) return "did you mean " + close + "?";
  if (line_ends) return "a label ends with ':'";
  return std::string();
}

// How the hints name an operand of a form's spelling, in the order they list them.
struct OperandNoun {
  // Must match the table's spelling exactly, capitals included, because it is compared as a whole
  // operand.
  std::string_view operand;
  std::string_view noun;
};
// The order of the rows is the order in which hints list the operands. An operand without a row,
// such as a jump target, is left out of the hints. Two rows may share a noun, and operand_nouns_of
// then names it once.
constexpr std::array<OperandNoun, 11> operand_nouns = {{
    {"A", "A"},
    {"Rn", "Rn"},
    {"@DPTR", "@DPTR"},
    {"@Ri", "@Ri"},
    {"direct", "a direct address"},
    {"#data", "#data"},
    {"DPTR", "DPTR"},
    {"#data16", "#data16"},
    {"C", "C"},
    {"bit", "a bit"},
    {"/bit", "a bit"},
}};

// The nouns of the operands at `positions` (from 0) over every form of the mnemonic, in the
// order of operand_nouns, each once, prefixed with `lead`.
std::vector<std::string> operand_nouns_of(std::string_view mnemonic,
                                          std::initializer_list<int> positions,
                                          std::string_view lead = {}) {
  const int token = keyword_kind(mnemonic);
  // Marks rows of operand_nouns rather than collecting names, so the result follows the order of
  // that table and not the order of the instruction forms.
  std::vector<bool> used(operand_nouns.size());
  for (const InstructionForm& row : forms_of(token)) {
    std::string_view spelling = operand_form_spelling(row.form);
    for (int position = 0; !spelling.empty(); ++position) {
      const std::size_t comma = spelling.find(',');
      const std::string_view operand = spelling.substr(0, comma);
      // After the last operand the rest becomes empty, which ends the loop. Without this case npos
      // + 1 would wrap to 0 and the same operand would be read forever.
      spelling = comma == npos ? std::string_view() : spelling.substr(comma + 1);
      if (std::find(positions.begin(), positions.end(), position) == positions.end()) continue;
      for (std::size_t i = 0; i < operand_nouns.size(); ++i) {
        if (operand_nouns[i].operand == operand) used[i] = true;
      }
    }
  }
  std::vector<std::string> nouns;
  for (std::size_t i = 0; i < operand_nouns.size(); ++i) {
    // The lead is put on before the duplicate test, because the nouns already collected carry it
    // too. This is where "bit" and "/bit" merge into one "a bit".
    const std::string noun = std::string(lead) + std::string(operand_nouns[i].noun);
    if (used[i] && std::find(nouns.begin(), nouns.end(), noun) == nouns.end()) {
      nouns.push_back(noun);
    }
  }
  return nouns;
}

// The operands of a form as its spelling writes them, "A,@Ri" as {"A", "@Ri"}.
std::vector<std::string_view> operands_of(OperandForm form) {
  // The views point into the spelling itself. A form without operands gives an empty list, so
  // callers that use back() must pass a form that has some.
  std::vector<std::string_view> operands;
  std::string_view spelling = operand_form_spelling(form);
  while (!spelling.empty()) {
    const std::size_t comma = spelling.find(',');
    operands.push_back(spelling.substr(0, comma));
    spelling = comma == npos ? std::string_view() : spelling.substr(comma + 1);
  }
  return operands;
}

// The place of an operand in operand_nouns, or its size for one that the hints do not name.
std::size_t noun_index(std::string_view operand) {
  // A linear search that stops at the size of the table if nothing matches. operand_pairs has a
  // spare slot at that index.
  std::size_t i = 0;
  while (i < operand_nouns.size() && operand_nouns[i].operand != operand) ++i;
  return i;
}

// A form as a source line writes it: "movc a, @a+dptr" for MOVC A,@A+DPTR.
std::string written_form(std::string_view mnemonic, const InstructionForm& row) {
  std::string text(mnemonic);
  const std::vector<std::string_view> operands = operands_of(row.form);
  for (std::size_t i = 0; i < operands.size(); ++i) {
    // The first operand is set off from the mnemonic by a blank and the later ones by a comma and
    // a blank.
    text += i == 0 ? " " : ", ";
    text += lower_ascii(operands[i]);
  }
  return text;
}

// The form's operands with @Ri written out as the two registers it stands for.
std::vector<std::string> with_registers_named(std::string_view operand) {
  // Works on one operand or on a whole spelling: "A,@Ri" gives "A,@R0" and "A,@R1". Text without
  // "@Ri" comes back alone and unchanged.
  if (operand.find("@Ri") == npos) return {std::string(operand)};
  std::vector<std::string> written;
  for (const std::string_view reg : {"@R0", "@R1"}) {
    std::string text(operand);
    // The 3 is the length of "@Ri". The search cannot fail here, as the test above has already
    // found it.
    text.replace(text.find("@Ri"), 3, reg);
    written.push_back(text);
  }
  return written;
}

// "A with #data or a direct address, or Rn or @Ri with #data": each first operand of the
// mnemonic's forms with the second operands it takes; among these, the one that most forms
// take comes first, and first operands that take the same ones are named together.
std::string operand_pairs(int token) {
  const std::span<const InstructionForm> rows = forms_of(token);
  // The extra slot gathers operands that have no noun. They are counted there, but the loops below
  // stop before it, so they are not named.
  std::vector<int> second_count(operand_nouns.size() + 1);
  std::vector<std::vector<bool>> seconds_of(operand_nouns.size() + 1,
                                            std::vector<bool>(operand_nouns.size() + 1));
  // For CJNE, #data is the second operand of the rows that begin with A, Rn and @Ri, and a direct
  // address that of one row with A. That makes the counts 3 and 1, and puts #data first in the
  // hint. The third operand, the target, is ignored.
  for (const InstructionForm& row : rows) {
    const std::vector<std::string_view> operands = operands_of(row.form);
    if (operands.size() < 2) continue;
    const std::size_t second = noun_index(operands[1]);
    ++second_count[second];
    seconds_of[noun_index(operands[0])][second] = true;
  }
  std::vector<std::size_t> second_order;
  for (std::size_t i = 0; i < operand_nouns.size(); ++i) second_order.push_back(i);
  // The stable sort leaves operands that are taken equally often in the order of operand_nouns.
  std::stable_sort(second_order.begin(), second_order.end(),
                   [&](std::size_t a, std::size_t b) { return second_count[a] > second_count[b]; });
  std::vector<std::string> groups;
  std::vector<bool> named(operand_nouns.size());
  for (std::size_t first = 0; first < operand_nouns.size(); ++first) {
    if (named[first]) continue;
    std::vector<std::string> firsts;
    for (std::size_t other = first; other < operand_nouns.size(); ++other) {
      // Compares whole rows, so two first operands share a group just when they take exactly the
      // same second ones. For CJNE, Rn and @Ri both take #data alone and are grouped, while A
      // stands by itself.
      if (seconds_of[other] == seconds_of[first]) {
        named[other] = true;
        firsts.emplace_back(operand_nouns[other].noun);
      }
    }
    std::vector<std::string> seconds;
    for (const std::size_t second : second_order) {
      if (seconds_of[first][second]) seconds.emplace_back(operand_nouns[second].noun);
    }
    // Nouns that are no first operand of this mnemonic all have the same empty row and fall into
    // one group, which is dropped here.
    if (!seconds.empty())
      groups.push_back(joined(firsts, " or ") + " with " + joined(seconds, " or "));
  }
  return joined(groups, ", or ");
}

// The mnemonic's word, "movx" for TK_MOVX.
std::string_view mnemonic_word(int token) {
  // The reverse of keyword_kind. The first row with the token decides, and the result is empty if
  // there is none.
  for (const KeywordEntry& entry : keyword_table) {
    if (entry.token == token) return entry.name;
  }
  return {};
}

// The first form of any mnemonic with `operand` among its operands, or none.
const InstructionForm* form_with_operand(std::string_view operand) {
  for (const InstructionForm& row : instruction_forms) {
    const std::vector<std::string_view> operands = operands_of(row.form);
    // Compares whole operands, so "@DPTR" does not match a form that has "@A+DPTR".
    if (std::find(operands.begin(), operands.end(), operand) != operands.end()) return &row;
  }
  return nullptr;
}

// The MOVC that reads code memory through DPTR, which '@dptr' means.
const InstructionForm& movc_through_dptr() {
  for (const InstructionForm& row : forms_of(TK_MOVC)) {
    // Searches within the spelling, because DPTR appears there as part of "@A+DPTR". The fallback
    // below needs MOVC to have at least one form.
    if (operand_form_spelling(row.form).find("DPTR") != npos) return row;
  }
  return forms_of(TK_MOVC).front();
}

// What each mnemonic takes, for a form that it lacks: the lists from its rows, with the
// advice that no row holds.
std::string form_hint(std::string_view mnemonic, std::string_view operands) {
  // The comparisons below need the mnemonic in lower case, which word_text provides. Checks for
  // one particular mistake stand before the general line for the same mnemonic, and the first
  // match returns.
  const std::string m(mnemonic);
  const std::string name = upper_ascii(mnemonic);
  const std::string ops = lower_ascii(operands);
  const int token = keyword_kind(mnemonic);
  // Splits at each comma and gives one item more than there are commas, so empty operands yield a
  // single empty item. The blanks around an item are removed, so it can be compared directly.
  const auto operand_list = [&]() {
    std::vector<std::string> list;
    std::string item;
    for (const char c : ops) {
      if (c == ',') {
        list.push_back(collapsed(item));
        item.clear();
      } else {
        item.push_back(c);
      }
    }
    list.push_back(collapsed(item));
    return list;
  };
  const auto is_rn = [](const std::string& text) {
    return text.size() == 2 && text[0] == 'r' && text[1] >= '0' && text[1] <= '7';
  };
  // Has to come before the general @DPTR rule, which would send a MOVC to another instruction. The
  // correct "@a+dptr" does not contain "@dptr" and is not caught here.
  if (m == "movc" && ops.find("@dptr") != npos) {
    const InstructionForm& row = movc_through_dptr();
    return "MOVC reads code memory at " + std::string(operands_of(row.form).back()) + ": write '" +
           written_form(m, row) + "'";
  }
  // The table supplies the instruction that takes @DPTR and the example for it. That instruction
  // itself is left out, since telling its user to write it would not help, and JMP has its own
  // answer below.
  if (const InstructionForm* row = form_with_operand("@DPTR");
      row != nullptr && ops.find("@dptr") != npos && token != row->mnemonic && m != "jmp") {
    const std::string movx(mnemonic_word(row->mnemonic));
    return "@DPTR is for " + upper_ascii(movx) + ", as in '" + written_form(movx, *row) + "'";
  }
  if (m == "mov") {
    const std::vector<std::string> list = operand_list();
    // For "mov r1, r2" the hint reads 'mov a, r2' then 'mov r1, a': the source goes into A first,
    // and then A into the destination.
    if (list.size() == 2 && is_rn(list[0]) && is_rn(list[1])) {
      return "registers move through A, as in 'mov a, " + list[1] + "' then 'mov " + list[0] +
             ", a'";
    }
    if (!list.empty() && list[0] == "dptr") return "DPTR is loaded with '#' and a 16-bit value";
    if (!list.empty() && list[0] == "c") return "MOV C takes a bit, as in 'mov c, p1.0'";
    // The general answer for MOV lists what occurs on either side, so both operand positions are
    // asked for and merged.
    return "MOV moves between " + joined(operand_nouns_of(m, {0, 1}), " and ");
  }
  if (m == "push" || m == "pop") {
    return name + " takes " + joined(operand_nouns_of(m, {0}), " or ") + ", as in '" + m + " acc'";
  }
  if (m == "dec" && ops.find("dptr") != npos) return "the 8051 has INC DPTR but no DEC DPTR";
  if (m == "inc" || m == "dec") return name + " takes " + joined(operand_nouns_of(m, {0}), " or ");
  if (m == "mul" || m == "div") return "write '" + m + " ab'";
  if (m == "jmp") {
    std::vector<std::string> spellings;
    for (const InstructionForm& row : forms_of(token)) {
      spellings.emplace_back(operand_form_spelling(row.form));
    }
    // Uses the table's spelling as it stands, and adds the direct jumps because a label after JMP
    // is the likely intention.
    return "JMP takes only " + joined(spellings, " or ") +
           "; jump to a label with 'sjmp', 'ajmp' or 'ljmp'";
  }
  if (m == "rl" || m == "rlc" || m == "rr" || m == "rrc" || m == "swap" || m == "da") {
    return name + " takes only A, as in '" + m + " a'";
  }
  if (m == "movc") {
    std::vector<std::string> forms;
    for (const InstructionForm& row : forms_of(token)) {
      forms.push_back(quoted(written_form(m, row)));
    }
    return "MOVC reads code memory, as in " + joined(forms, " or ");
  }
  if (m == "movx") {
    // Every form moves between A and one of the others.
    std::vector<std::string> others;
    // A is already named in the sentence and is dropped from the list. "@Ri" is written out as its
    // two registers, so the hint ends with names that can be typed.
    for (const std::string& noun : operand_nouns_of(m, {0, 1})) {
      if (noun == "A") continue;
      for (std::string& written : with_registers_named(noun)) others.push_back(std::move(written));
    }
    return "MOVX moves between A and " + joined(others, " or ");
  }
  if (m == "clr" || m == "cpl" || m == "setb") {
    return name + " takes " + joined(operand_nouns_of(m, {0}), " or ");
  }
  if (m == "add" || m == "addc" || m == "subb") return name + " adds to A, as in '" + m + " a, #1'";
  if (m == "anl" || m == "orl" || m == "xrl") {
    // The lead is repeated for each noun, so the list reads "to A, to a direct address" and so on.
    // Only position 0, the destination, is asked for.
    return name + " writes " + joined(operand_nouns_of(m, {0}, "to "), " or ");
  }
  if (m == "xch") return "XCH exchanges A with " + joined(operand_nouns_of(m, {1}), " or ");
  if (m == "xchd") {
    std::vector<std::string> forms;
    for (const InstructionForm& row : forms_of(token)) {
      // Passes the whole spelling, so each entry is a complete operand pair and not a single
      // operand.
      for (std::string& written : with_registers_named(operand_form_spelling(row.form))) {
        forms.push_back(std::move(written));
      }
    }
    return "XCHD takes only " + joined(forms, " or ");
  }
  if (m == "cjne") return "CJNE compares " + operand_pairs(token) + ", then names a target";
  if (m == "djnz") {
    return "DJNZ counts down " + joined(operand_nouns_of(m, {0}), " or ") + ", then names a target";
  }
  if (m == "jb" || m == "jnb" || m == "jbc") return name + " takes a bit and a target";
  if (m == "nop" || m == "ret" || m == "reti") return name + " takes no operand";
  // Whatever has no branch above ends here, which suits jumps and calls with a single target. A
  // mnemonic with other operands needs its own branch, or it gets this sentence.
  return name + " takes one target address";
}

// The most operands that any form of the mnemonic takes.
int most_operands(std::string_view mnemonic) {
  // Stays 0 for a word without forms, which explain_in_operands then reads as having no room for
  // another operand.
  int most = 0;
  for (const InstructionForm& row : forms_of(keyword_kind(mnemonic))) {
    most = std::max(most, operand_count(row.form));
  }
  return most;
}

// Leaves the end and the fixes at their defaults. Callers set the end when the mark should cover a
// stretch other than the token, and add fixes separately.
DiagnosticDetail detail_at(std::size_t offset, std::string message, std::string hint = {}) {
  DiagnosticDetail detail;
  detail.offset = offset;
  detail.message = std::move(message);
  detail.hint = std::move(hint);
  return detail;
}

// Operators of other assemblers, written as words; what each is written as here.
std::string operator_word_hint(std::string_view word) {
  // The wording matters to the code: explain_in_expression takes what stands between "write '" and
  // the closing quote as the replacement. A hint with no direct replacement, like the one for
  // "xor", must not have that shape.
  const std::string w = lower_ascii(word);
  if (w == "mod") return "write '%'";
  if (w == "div") return "write '/'";
  if (w == "shr") return "write '>>'";
  if (w == "shl") return "write '<<'";
  if (w == "and") return "write '&'";
  if (w == "or") return "write '|'";
  if (w == "xor") return "there is no exclusive or in expressions";
  return std::string();
}

// The unary operator words; `operand` is what follows.
std::string unary_word_hint(std::string_view word, std::string_view operand) {
  const std::string w = lower_ascii(word);
  // Uses the actual operand if it begins like a name, so "high table" is answered with "(table >>
  // 8) & 0FFh". For a parenthesis, or with nothing after the word, a plain "x" stands in.
  const std::string x = operand.empty() || !is_name_char(operand[0]) ? "x" : std::string(operand);
  if (w == "high") return "write (" + x + " >> 8) & 0FFh";
  if (w == "low") return "write " + x + " & 0FFh";
  // In two's complement -x - 1 has every bit of x inverted: for 5 it is -6, whose low byte is
  // 0FAh.
  if (w == "not") return "write -" + x + " - 1 for the complement";
  return std::string();
}

DiagnosticDetail explain_foreign_char(const TokenLine& shape, std::size_t at, int found) {
  // Stays '\0' at the end of the line, so the tests on the following character fail there without
  // reading past it.
  const char next = at + 1 < shape.end ? shape.source[at + 1] : '\0';
  if (found >= 128) {
    return detail_at(at, "a byte above 127 is not part of this language",
                     "such bytes may stand only in strings and comments");
  }
  // Together with the test for bytes above 127, this leaves just printable characters for the
  // quoted form below.
  if (found < 0x20 || found == 0x7F) {
    return detail_at(at, "a control character is not part of this language",
                     "only blanks, tabs and carriage returns may separate tokens");
  }
  const std::string shown = quoted(std::string(1, static_cast<char>(found)));
  std::string hint;
  switch (found) {
    case '$':
      // $MOD51, $INCLUDE(...): the controls of Intel-style sources, at the start of a line.
      if (at == shape.statement && is_letter(next)) {
        DiagnosticDetail detail =
            detail_at(at,
                      quoted("$" + std::string(shape.text(at + 1, shape.name_end(at + 1)))) +
                          " is a control of Intel-style assemblers",
                      "assemble such a source with -fsyntax=intel");
        // Extends the mark from the '$' over the whole control word.
        detail.end = shape.name_end(at + 1);
        return detail;
      }
      // "$1F" is answered with "0x1F". A '$' with no hexadecimal digit after it is taken as the
      // location counter.
      hint = is_hex_digit(next) ? "write hexadecimal as 0x" +
                                      collapsed(shape.text(at + 1, shape.name_end(at + 1))) +
                                      " or with a final h, and the location counter as '*'"
                                : "the location counter is written '*'";
      break;
    case '=':
      hint = "name a value with '.equ NAME, VALUE'";
      break;
    case '[':
    case ']':
      hint = "indirect addressing is written '@r0' or '@r1'";
      break;
    case '~':
      hint = "write -x - 1 for the complement";
      break;
    case '^':
      hint = "there is no exclusive or in expressions";
      break;
    default:
      break;
  }
  return detail_at(at, shown + " is not part of this language", hint);
}

}  // namespace

namespace {

// Whether `candidate` (any case) is within one edit of `lowered`, a word in lower case: one
// letter changed, added or dropped, or two neighbours swapped; the word itself is not.
bool within_one_edit(std::string_view lowered, std::string_view candidate) {
  const std::string m = lower_ascii(candidate);
  const std::string_view w = lowered;
  // An exact match is turned away first, so a word is not offered as a correction of itself.
  if (w == m) return false;
  const std::size_t a = w.size();
  const std::size_t b = m.size();
  if (a == b) {
    // Strips the common beginning and the common end, which leaves the stretch that differs. For
    // "mvo" and "mov" it is 1..3: two characters, each equal to the other's neighbour, hence a
    // swap. A stretch of one character is a changed letter.
    std::size_t first = 0;
    while (first < a && w[first] == m[first]) ++first;
    std::size_t last = a;
    while (last > first && w[last - 1] == m[last - 1]) --last;
    if (last - first == 1) return true;
    return last - first == 2 && w[first] == m[first + 1] && w[first + 1] == m[first];
  }
  const std::string_view longer = a > b ? w : std::string_view(m);
  const std::string_view shorter = a > b ? std::string_view(m) : w;
  if (longer.size() != shorter.size() + 1) return false;
  // With lengths one apart, finds the first difference, drops that character from the longer word
  // and compares the rest. For "movv" and "mov" the index reaches 3 and both rests are empty. The
  // index is at most the shorter length, so neither substr goes out of range.
  std::size_t i = 0;
  while (i < shorter.size() && shorter[i] == longer[i]) ++i;
  return shorter.substr(i) == longer.substr(i + 1);
}

// Up to three words, as "'a'" or "'a' or 'b'"; empty for none or more than three.
std::string listed_choices(const std::vector<std::string_view>& words) {
  // An empty result covers both no match and too many, so callers have one thing to test.
  if (words.empty() || words.size() > 3) return std::string();
  std::vector<std::string> items;
  for (const std::string_view name : words) items.push_back(quoted(name));
  return joined(items, " or ");
}

}  // namespace

// The result is quoted text for a message, as "'mov'". unknown_instruction strips the quotes again
// to use it as a replacement, so the two have to change together.
std::string close_mnemonics(std::string_view word) {
  const std::string w = lower_ascii(word);
  std::vector<std::string_view> close;
  for (const KeywordEntry& entry : keyword_table) {
    if (is_mnemonic(entry.token) && within_one_edit(w, entry.name)) close.push_back(entry.name);
  }
  return listed_choices(close);
}

std::string close_symbols(std::string_view name, const SymbolTable& symbols) {
  const std::string w = lower_ascii(name);
  std::vector<std::string_view> close;
  for (unsigned b = 0; b < symbols.buckets(); ++b) {
    for (const SymbolEntry* entry = symbols.bucket_head(b); entry != nullptr; entry = entry->next) {
      // Names that were used but not defined are passed over, which keeps one misspelling from
      // being suggested for another. The comparison ignores case, and the name is shown as the
      // table holds it.
      if (entry->defined() && within_one_edit(w, entry->name)) close.push_back(entry->name);
      // Four matches are already too many for listed_choices, so the rest of the table need not be
      // searched.
      if (close.size() > 3) return std::string();
    }
  }
  // The table's order is its hashing's; the names read better sorted.
  std::sort(close.begin(), close.end(),
            [](std::string_view a, std::string_view b) { return compare_nocase(a, b) < 0; });
  return listed_choices(close);
}

// Judges by the first two words of the line, or by a leading '$'. It reads characters instead of
// tokens, and it accepts '?' within a word.
bool looks_intel_style(const SourceLineAt& line) {
  const std::string_view source = line.source;
  std::size_t at = std::min(line.line_start, source.size());
  while (at < source.size() && is_blank(source[at])) ++at;
  if (at < source.size() && source[at] == '$') return true;
  const auto word_at = [&source](std::size_t& from) {
    // Moves the caller's offset past the word and the blanks after it, so calling it a second time
    // returns the second word.
    const std::size_t start = from;
    while (from < source.size() && (is_name_char(source[from]) || source[from] == '?')) ++from;
    const std::string_view word = source.substr(start, from - start);
    while (from < source.size() && is_blank(source[from])) ++from;
    return word;
  };
  const auto one_of = [](std::string_view word, std::initializer_list<std::string_view> words) {
    for (const std::string_view w : words) {
      if (word.size() == w.size() && compare_nocase(word, w) == 0) return true;
    }
    return false;
  };
  const std::string_view first = word_at(at);
  if (one_of(first, {"org", "db", "dw", "ds", "end", "cseg", "dseg", "iseg", "xseg", "bseg",
                     "using", "dbit", "rseg", "extrn", "public"})) {
    return true;
  }
  // The second word decides for lines such as "count equ 5", where the name comes first. The
  // second list is consulted only if there is a first word.
  const std::string_view second = word_at(at);
  return !first.empty() && one_of(second, {"equ", "set", "bit", "data", "idata", "xdata", "code",
                                           "macro", "segment"});
}

std::string directive_list() {
  // A reserved directive by its shortest word (.db rather than .byte), in token order.
  std::vector<std::string> words;
  // Counts up from TK_ORG until a kind is no directive, so the directive tokens have to stay
  // consecutive with TK_ORG as the first. One placed elsewhere would be missing from the hint.
  for (int kind = TK_ORG; is_directive_keyword(kind); ++kind) {
    std::string_view shortest;
    for (const KeywordEntry& entry : keyword_table) {
      // Only a strictly shorter word replaces the one held, so the earlier of two equally long
      // words stays.
      if (entry.token == kind && (shortest.empty() || entry.name.size() < shortest.size())) {
        shortest = entry.name;
      }
    }
    words.push_back("." + std::string(shortest));
  }
  for (const SourceDirectiveWord& entry : source_directive_words) {
    words.push_back("." + std::string(entry.name));
  }
  return joined(words, " and ");
}

namespace {

// A fix replaces the source from `start` up to but not including `end`. Equal offsets insert the
// text, and an empty text deletes the range.
DiagnosticDetail with_fix(DiagnosticDetail detail, std::size_t start, std::size_t end,
                          std::string text) {
  detail.fixes.push_back({start, end, std::move(text)});
  return detail;
}

// Past the statement's last character that is not a blank, before its comment.
std::size_t statement_end(const TokenLine& shape) {
  // The larger of the two offsets is used so that the search does not begin before the statement,
  // even when the line has none. Replacements up to this point leave the comment and the blanks
  // before it alone.
  return shape.blanks_before(std::max(shape.comment, shape.statement), shape.statement);
}

// Whether the text names a bit as a byte and a bit number ("P2.1", "20h.3"), which .flag
// takes and .equ does not.
bool names_selected_bit(std::string_view text) {
  // Starts at 1 and stops one short of the end, because a character is read on each side of the
  // period. In "P2.1" the period at 2 has '2' before it and '1' after it, so the text names a bit.
  for (std::size_t at = 1; at + 1 < text.size(); ++at) {
    if (text[at] == '.' && is_name_char(text[at - 1]) && is_digit(text[at + 1])) return true;
  }
  return false;
}

// "unknown instruction 'mvo'" with the one mnemonic it is close to as its fix.
DiagnosticDetail unknown_instruction(std::size_t start, std::size_t end, std::string_view word,
                                     bool line_ends) {
  DiagnosticDetail detail =
      detail_at(start, "unknown instruction " + quoted(word), unknown_word_hint(word, line_ends));
  detail.end = end;
  const std::string close = close_mnemonics(word);
  // Offers a replacement for a single candidate only. A second one would add " or ", so a blank in
  // the text shows that there are several. Foreign words are left out, as their hint is advice and
  // no spelling correction.
  if (alias_hint(word).empty() && !close.empty() && close.find(' ') == npos) {
    detail.fixes.push_back({start, end, close.substr(1, close.size() - 2)});
  }
  return detail;
}

// Where the parser stopped, and what the explanations of each area of a line read.
struct ErrorSite {
  // A reference, so the TokenLine has to outlive the site; explain_syntax_error holds both for the
  // length of its search.
  const TokenLine& shape;
  std::size_t at;  // the found token's first byte
  int found;
  std::string found_text;
  std::string shown;  // the found token as a message names it
  // Zero if the parser had no single token to name.
  int expected;
};

// Characters foreign to the language, and expressions written as other languages write them.
std::optional<DiagnosticDetail> explain_in_expression(const ErrorSite& site) {
  const auto& [shape, at, found, found_text, shown, expected] = site;
  // Needs its own test, because its kind of 256 lies outside the byte range checked next.
  if (found == stray_nul) {
    return detail_at(at, "a NUL byte is not part of this language",
                     "such bytes may stand only in strings and comments");
  }
  if (found > 0 && found < 256 && !is_grammar_char(found)) {
    return explain_foreign_char(shape, at, found);
  }
  // 12G: a name right after a number's digits, which the number did not take.
  if (found == TK_IDENT && at > shape.statement && is_digit(shape.source[at - 1])) {
    // Walks back to where the run of name characters begins. For "12G" the parser stopped at the
    // G, and the walk reaches the 1, so the message can show and mark the whole run.
    std::size_t begin = at;
    while (begin > shape.statement && is_name_char(shape.source[begin - 1])) --begin;
    if (is_digit(shape.source[begin])) {
      DiagnosticDetail detail =
          detail_at(begin, quoted(shape.text(begin, shape.name_end(at))) + " is not a number",
                    std::string(number_suffix_hint));
      detail.end = shape.name_end(at);
      return detail;
    }
  }
  // P1.8: the period and a number, since only .0 to .7 select a bit.
  if (found == '.' && at + 1 < shape.end && is_digit(shape.source[at + 1])) {
    std::size_t digits_end = at + 1;
    while (digits_end < shape.end && is_digit(shape.source[digits_end])) ++digits_end;
    DiagnosticDetail detail = detail_at(
        at + 1, "bit number " + std::string(shape.text(at + 1, digits_end)) + " is outside 0..7",
        "a bit of a byte is selected with .0 to .7");
    detail.end = digits_end;
    return detail;
  }
  // Operators written as words, as other assemblers have them.
  const char before = shape.previous_char(at, shape.statement);
  // The word counts as an operator only directly after a value. TK_DIV is accepted next to names
  // because "div" is a reserved mnemonic and does not arrive as a name.
  const bool after_operand = is_name_char(before) || before == ')' || before == '\'';
  if ((found == TK_IDENT || found == TK_DIV) && after_operand) {
    const std::string hint = operator_word_hint(found_text);
    if (!hint.empty()) {
      DiagnosticDetail detail = detail_at(at, quoted(found_text) + " is not an operator", hint);
      // "write '%'": the operator itself is the fix.
      constexpr std::string_view lead = "write '";
      // Cuts the operator out of the hint: "write '%'" has 9 characters and the lead 7, so one is
      // left before the closing quote. Hints of another shape give no replacement.
      if (hint.starts_with(lead) && hint.ends_with('\'')) {
        detail.fixes.push_back(
            {at, at + found_text.size(), hint.substr(lead.size(), hint.size() - lead.size() - 1)});
      }
      return detail;
    }
  }
  // In "high table" the first word passes for a symbol, and the parser stops at the second. So the
  // word before the found token is examined, and it matters only if the found token could be its
  // operand.
  if (const std::size_t word = previous_name(shape, at, shape.statement); word != npos) {
    const std::string_view name = shape.text(word, shape.name_end(word));
    const std::string hint = unary_word_hint(name, found_text);
    if (!hint.empty() && (found == TK_IDENT || found == TK_NUMBER || found == '(')) {
      return detail_at(word, quoted(name) + " is not an operator", hint);
    }
  }
  // The parser waits for a second '>' or '<' after having read the first, and the mark is moved
  // back onto that first one.
  if (expected == '>' || expected == '<') {
    // The first of the pair is the last character before the token.
    const std::size_t first = shape.blanks_before(at, shape.statement);
    const std::string op(1, static_cast<char>(expected));
    return detail_at(first > 0 ? first - 1 : first,
                     "a single " + quoted(op) + " is not an operator",
                     std::string("shift ") + (expected == '>' ? "right is '>>'" : "left is '<<'") +
                         ", and there are no comparisons");
  }
  // A '+' is unary if an operator, a comma, '#' or an opening parenthesis stands before it. With
  // nothing before it the character is '\0', which the list does not hold. The replacement deletes
  // the sign.
  if (found == '+' && std::string_view("#,(+-*/%|&<>").find(before) != npos) {
    return with_fix(detail_at(at, "there is no unary '+'", "leave the '+' out"), at, at + 1, "");
  }
  return std::nullopt;
}

// A name at the start of a line is a label: what follows it is not its colon.
std::optional<DiagnosticDetail> explain_after_label(const ErrorSite& site) {
  const auto& [shape, at, found, found_text, shown, expected] = site;
  // Applies only if the error is at the first token after a label without a colon. Errors further
  // along the line belong to the later explanations.
  if (shape.label != npos && !shape.label_colon && at == shape.skip_blanks(shape.label_end)) {
    const std::string label(shape.text(shape.label, shape.label_end));
    const std::string rest =
        collapsed(shape.text(shape.skip_blanks(shape.name_end(at)), shape.comment));
    if (found == TK_EQU || (found == '.' && shape.word_kind == TK_EQU)) {
      // With a period the found token is the period itself, so the value begins after the word
      // "equ"; without one the found token is that word.
      const std::size_t value_from = found == '.' ? shape.word_end : shape.name_end(at);
      const std::string value = collapsed(shape.text(value_from, shape.comment));
      // A byte and a bit number name a bit, which .flag defines.
      const std::string directive = names_selected_bit(value) ? ".flag " : ".equ ";
      // Puts the line in this assembler's order: "count equ 5" becomes ".equ count, 5", and "led
      // equ P2.1" becomes ".flag led, P2.1". Without a value, VALUE marks the place for it.
      const std::string statement = directive + label + ", " + (value.empty() ? "VALUE" : value);
      DiagnosticDetail detail =
          detail_at(at,
                    found == '.' ? std::string("'.equ' names the symbol after it")
                                 : quoted(found_text) + " is a directive here",
                    "write '" + statement + "'");
      // The placeholder is good enough for the hint but must not be written into the source, so
      // there is no replacement.
      if (value.empty()) return detail;
      return with_fix(std::move(detail), shape.label, statement_end(shape), statement);
    }
    if (is_directive_keyword(found)) {
      // The replacement covers just the blanks between the two words: "buf db 1" becomes "buf: .db
      // 1", and the operands are not touched.
      return with_fix(detail_at(at, quoted(found_text) + " is a directive here",
                                "write '" + label + ": ." + found_text +
                                    (rest.empty() ? "" : " " + rest) + "'"),
                      shape.label_end, at, ": .");
    }
    if (is_mnemonic(found) || found == '.') {
      // Inserts the colon right behind the name and marks that place, rather than the instruction
      // where the parser stopped.
      return with_fix(detail_at(shape.label_end, "label " + quoted(label) + " needs a colon",
                                "write '" + label + ":'"),
                      shape.label_end, shape.label_end, ":");
    }
    // Nothing after the name makes it a label, so it is taken as a misspelt instruction. If the
    // line ends here, the hint may suggest a missing colon instead.
    return unknown_instruction(shape.label, shape.label_end, label,
                               found == '\n' || found == end_of_input);
  }
  return std::nullopt;
}

// The first word of a statement.
std::optional<DiagnosticDetail> explain_statement_start(const ErrorSite& site) {
  const auto& [shape, at, found, found_text, shown, expected] = site;
  if (at == shape.statement) {
    if (is_directive_keyword(found)) {
      return with_fix(
          detail_at(at, quoted(found_text) + " is a directive here", "write '." + found_text + "'"),
          at, at, ".");
    }
    // The colon has to follow the word directly, with at most blanks between, to show that the
    // word was meant as a label.
    const std::size_t after = shape.skip_blanks(shape.name_end(at));
    const LineToken* colon = shape.find(':', after);
    const bool colon_follows = colon != nullptr && colon->start == after;
    if (found == TK_IDENT) {
      if (colon_follows) {
        return detail_at(at, "a line holds one label",
                         "put '" + found_text + ":' on a line of its own");
      }
      // A name at the very start of a line counts as a label, so this one stands behind "label:".
      // The hint about a missing colon would be wrong here, hence false.
      return unknown_instruction(at, at + found_text.size(), found_text, false);
    }
    if (is_operand_word(found) && colon_follows) {
      return detail_at(at, quoted(found_text) + " is a reserved word and cannot name a label",
                       "choose another name");
    }
    // Answers whatever else can stand at the start of a statement, so the explanations after this
    // one see only later positions.
    return detail_at(at, "expected an instruction or a directive, found " + shown);
  }
  return std::nullopt;
}

// Within a directive, after its period.
std::optional<DiagnosticDetail> explain_in_directive(const ErrorSite& site) {
  const auto& [shape, at, found, found_text, shown, expected] = site;
  if (shape.directive) {
    const std::string word = shape.word_text();
    // Covers a period without a word and a word the parser did not accept. An error beyond the
    // word is about the operands and is handled below.
    if (shape.word == npos || at == shape.word || at < shape.word) {
      std::string hint = alias_hint(word);
      if (hint.empty() && is_mnemonic(shape.word_kind)) {
        hint = "an instruction is written without a period";
      }
      if (hint.empty()) hint = "the directives are " + directive_list();
      if (shape.word == npos) return detail_at(at, "expected a directive after '.'", hint);
      return detail_at(at, quoted("." + found_text) + " is not a directive", hint);
    }
    // Two spellings of a directive can share one kind, so messages use "db" and "dw" for these
    // whichever was written.
    const std::string name = "." + (shape.word_kind == TK_BYTE   ? std::string("db")
                                    : shape.word_kind == TK_WORD ? std::string("dw")
                                                                 : word);
    const std::size_t first_operand = shape.skip_blanks(shape.word_end);
    const bool names_symbol = shape.word_kind == TK_EQU || shape.word_kind == TK_FLAG;
    const std::string pattern =
        shape.word_kind == TK_EQU ? "'.equ NAME, VALUE'" : "'.flag NAME, BASE.BIT'";
    if (names_symbol && at == first_operand && found != '\n') {
      // Kinds above 256 are named tokens. With names, numbers and strings taken out, a reserved
      // word is left, and the message can say why it is refused.
      if (found > 256 && found != TK_IDENT && found != TK_NUMBER && found != TK_STRING) {
        return detail_at(at, quoted(found_text) + " is a reserved word and cannot name a symbol",
                         "choose another name");
      }
      return detail_at(at, "expected a name after " + quoted(name), "write " + pattern);
    }
    if (found == '\n' || found == end_of_input) {
      // The line ended where a value had to begin: right after the directive's word or after a
      // comma. A missing value after a comma gets its own message, so the mark and the text agree.
      if (at == first_operand || shape.previous_char(at, shape.statement) == ',') {
        const bool items = shape.word_kind == TK_BYTE || shape.word_kind == TK_WORD;
        if (shape.word_kind == TK_FLAG && shape.previous_char(at, shape.statement) != ',') {
          return detail_at(at, quoted(name) + " needs a bit, as in 20h.3 or P1.0",
                           "write " + pattern);
        }
        if (shape.previous_char(at, shape.statement) == ',') {
          return detail_at(
              at, std::string("expected ") + (items ? "an item" : "a value") + " after ','");
        }
        return detail_at(at, quoted(name) + (items ? " needs at least one item" : " needs a value"),
                         names_symbol ? "write " + pattern : std::string());
      }
      // The operand is there but the line ended before a bit was selected, as in ".flag NAME,
      // 20h".
      if (shape.word_kind == TK_FLAG) {
        return detail_at(at, quoted(name) + " needs a bit, as in 20h.3 or P1.0",
                         "write " + pattern);
      }
    }
    // In ".equ LED, P1.0" the parser takes P1 as the value and stops at ".0". The replacement
    // changes only the directive's word, since the operands are already what .flag takes.
    if (shape.word_kind == TK_EQU && found == TK_BITSEL) {
      const std::string operands = collapsed(shape.text(first_operand, shape.comment));
      return with_fix(detail_at(at, "'.equ' names a value, and a bit is named with '.flag'",
                                "write '.flag " + operands + "'"),
                      shape.statement, shape.word_end, ".flag");
    }
    if (expected == ',' && names_symbol) {
      // The replacement swaps the blanks for ", ", so ".equ N 5" becomes ".equ N, 5" without a
      // doubled space.
      return with_fix(detail_at(at, "expected ',' after the name",
                                "write '" + with_inserted(shape, at, ",") + "'"),
                      shape.blanks_before(at, shape.word_end), at, ", ");
    }
    // Two items side by side, as in ".db 1 2". What shows it is that the found token could begin
    // an item; the parser need not have expected a comma.
    if ((shape.word_kind == TK_BYTE || shape.word_kind == TK_WORD) && begins_operand(found)) {
      return with_fix(detail_at(at, "expected ',' between the items",
                                "write '" + with_inserted(shape, at, ",") + "'"),
                      shape.blanks_before(at, shape.word_end), at, ", ");
    }
    if (found == ',' && (shape.word_kind == TK_ORG || shape.word_kind == TK_SKIP)) {
      return detail_at(at, quoted(name) + " takes one value");
    }
    if (shape.word_kind == TK_END) return detail_at(at, "'.end' takes no operand");
  }
  return std::nullopt;
}

// Within an instruction's operands.
std::optional<DiagnosticDetail> explain_in_operands(const ErrorSite& site) {
  const auto& [shape, at, found, found_text, shown, expected] = site;
  if (!shape.directive && is_mnemonic(shape.word_kind) && at > shape.word) {
    const std::string mnemonic = shape.word_text();
    const std::string operands = collapsed(shape.text(shape.word_end, shape.comment));
    // Checked first, because a second instruction on the line would otherwise be explained as a
    // bad operand of the first.
    if (is_mnemonic(found)) {
      return detail_at(at, "one statement per line: " + shown + " begins another",
                       "put it on a line of its own");
    }
    // Two operands in a row: the comma between them is missing.
    const char last_char = shape.previous_char(at, shape.word_end);
    const bool after_operand_end =
        last_char != '\0' &&
        (is_name_char(last_char) || last_char == ')' || last_char == '\'' || last_char == '"');
    // The commas before the error tell which operand was just read: none means the first. One more
    // than that is the number of operands so far, so in "mov a #5" it is 1 of 2 and another may
    // follow.
    const int commas = shape.count(',', shape.word_end, at);
    const bool room_for_more = commas + 1 < most_operands(mnemonic);
    // Even without an expected token, a value followed by the start of another one means a missing
    // comma. '-', '*' and '/' are excluded, as after a value they would be operators, and '(' is
    // accepted only if the parser did expect a comma.
    if ((expected == ',' ||
         (expected == 0 && after_operand_end && room_for_more && found != '(')) &&
        begins_operand(found) && found != '-' && found != '*' && found != '/') {
      static constexpr std::array<std::string_view, 3> ordinals = {"first", "second", "third"};
      // Keeps the index inside the three ordinals, however many commas the line holds.
      const int count = std::min(commas, 2);
      return with_fix(
          detail_at(at,
                    "expected ',' after the " +
                        std::string(ordinals[static_cast<std::size_t>(count)]) + " operand",
                    "write '" + with_inserted(shape, at, ",") + "'"),
          shape.blanks_before(at, shape.word_end), at, ", ");
    }
    // Inserts just the '#', which leaves an expression after it as written: "mov dptr, 1234"
    // becomes "mov dptr, #1234".
    if (expected == '#' && begins_value(found)) {
      return with_fix(detail_at(at, "expected '#' before the value",
                                "write '" + with_inserted(shape, at, "#") + "'"),
                      at, at, "#");
    }
    if (expected == ')') return detail_at(at, "expected ')' to close the '('");
    const char last = shape.previous_char(at, shape.word_end);
    // The operand ended on an operator, a comma or an opening sign, as in "mov a,". The message
    // names that character, since what was found is only a comma or the end of the line.
    if ((found == '\n' || found == end_of_input || found == ',') &&
        std::string_view(",#@+-*/%|&<>(!").find(last) != npos && last != '\0') {
      return detail_at(at, "expected an operand after " + quoted(std::string(1, last)));
    }
    // MOVC A,@DPTR: the code byte at DPTR is read as @A+DPTR, with A cleared first.
    const LineToken* at_token = shape.find('@', shape.word_end);
    const std::size_t at_sign = at_token != nullptr ? at_token->start : npos;
    // The name right after '@' has to be dptr, so "@a+dptr" is not caught. The mark and the
    // replacement cover "@dptr" alone, and the new text is the last operand of the table's own
    // form.
    if (mnemonic == "movc" && at_sign != npos &&
        lower_ascii(shape.text(at_sign + 1, shape.name_end(at_sign + 1))) == "dptr") {
      DiagnosticDetail detail = detail_at(
          at_sign, upper_ascii(mnemonic) + " has no form " + quoted(statement_text(shape)),
          form_hint(mnemonic, operands));
      const std::size_t end = shape.name_end(at_sign + 1);
      detail.end = end;
      return with_fix(std::move(detail), at_sign, end,
                      lower_ascii(operands_of(movc_through_dptr().form).back()));
    }
    // Answers whatever is left, so an error among an instruction's operands does not reach the
    // general message in explain_syntax_error.
    return detail_at(at, upper_ascii(mnemonic) + " has no form " + quoted(statement_text(shape)),
                     form_hint(mnemonic, operands));
  }
  return std::nullopt;
}

}  // namespace

// The token's offsets must lie in the same source as the line. `expected` is 0 if the parser could
// not name one token, which selects the "unexpected" wording at the end.
DiagnosticDetail explain_syntax_error(const SourceLineAt& line, const FoundToken& token,
                                      int expected) {
  const TokenLine shape = line_of(line);
  const std::string found_text(shape.text(token.start, token.end));
  const ErrorSite site{
      shape, token.start, token.kind, found_text, describe_found(token.kind, found_text), expected};
  // The order matters. Foreign characters and expression mistakes go first, because the later
  // explanations would blame the statement for them. The operands go last, since that explanation
  // answers everything it accepts.
  for (const auto explain : {explain_in_expression, explain_after_label, explain_statement_start,
                             explain_in_directive, explain_in_operands}) {
    if (std::optional<DiagnosticDetail> detail = explain(site)) return *std::move(detail);
  }
  const std::size_t at = token.start;
  if (expected != 0) {
    return detail_at(at, "expected " + describe_expected(expected) + ", found " + site.shown);
  }
  return detail_at(at, "unexpected " + site.shown);
}

// Marks the second operand if there is a comma and the first one otherwise. In "xch a, #5" the
// search starts at 4, finds the comma at 5 and moves on to the '#' at 7.
DiagnosticDetail explain_missing_form(const SourceLineAt& line) {
  const TokenLine shape = line_of(line);
  const std::string mnemonic = shape.word_text();
  const std::string operands = collapsed(shape.text(shape.word_end, shape.comment));
  std::size_t at = shape.skip_blanks(shape.word_end);
  // XCH and XCHD fail on their second operand.
  if (mnemonic != "setb") {
    if (const LineToken* comma = shape.find(',', at); comma != nullptr) {
      at = shape.skip_blanks(comma->end);
    }
  }
  std::string hint = form_hint(mnemonic, operands);
  // These additions continue the sentence from form_hint, so they begin with a comma and depend on
  // it not ending in a period.
  if (mnemonic == "setb") hint += ", and 'mov a, #0FFh' sets every bit of A";
  if (mnemonic == "xch") hint += ", and 'mov' loads a constant";
  return detail_at(at, upper_ascii(mnemonic) + " has no form " + quoted(statement_text(shape)),
                   hint);
}

// `close_names` is ready-made text with its quotes, as close_symbols returns it, and empty if
// there is nothing to suggest. In pass one the cause is the order of definitions, so spelling is
// not discussed.
DiagnosticDetail explain_undefined(std::string_view name, std::size_t offset, bool pass_one,
                                   std::string_view close_names) {
  const std::string shown = quoted(name);
  // FFh: hexadecimal digits and the suffix, without the leading digit that makes a number.
  if (name.size() >= 2 && (name.back() == 'h' || name.back() == 'H') &&
      std::all_of(name.begin(), name.end() - 1, [](char c) { return is_hex_digit(c); })) {
    DiagnosticDetail detail =
        detail_at(offset, shown + " is a name, not a number",
                  "write '0" + std::string(name) + "': a hexadecimal number begins with a digit");
    // Without a known offset the place of the name in the source is unknown, so the hint still
    // shows "0FFh" but no replacement is made.
    if (offset != DiagnosticDetail::at_token) {
      detail.fixes.push_back({offset, offset + name.size(), "0" + std::string(name)});
    }
    return detail;
  }
  if (pass_one) {
    return detail_at(offset,
                     shown +
                         " is not defined above this line, so the expression is undefined in "
                         "pass 1",
                     ".org, .skip, .equ and .if take only names defined further up");
  }
  const std::string w = lower_ascii(name);
  std::string hint = "define it as a label, or with .equ or .flag";
  // The most specific reading goes first: "r9" looks like a register, "high" like an operator, and
  // only then is a similar name suggested.
  if (w.size() >= 2 && w[0] == 'r' && std::all_of(w.begin() + 1, w.end(), is_digit)) {
    hint = "the registers are R0 to R7";
  } else if (const std::string unary = unary_word_hint(w, "x"); !unary.empty()) {
    hint = shown + " is not an operator, " + unary;
  } else if (!close_names.empty()) {
    hint = "did you mean " + std::string(close_names) + "?";
  }
  return detail_at(offset, "undefined symbol " + shown, hint);
}

DiagnosticDetail explain_redefinition(std::string_view name) {
  // Compared without regard to case, so a predefined name is recognised however the source writes
  // it.
  const bool predefined = std::any_of(
      predefined_symbols.begin(), predefined_symbols.end(),
      [name](const PredefinedSymbol& symbol) { return compare_nocase(symbol.name, name) == 0; });
  return detail_at(DiagnosticDetail::at_token, quoted(name) + " is already defined",
                   predefined ? std::string(name) +
                                    " is a predefined register or bit name, so choose another name"
                              : std::string("a label or .equ name is defined once"));
}

DiagnosticDetail explain_range(const SourceLineAt& line, std::size_t offset, std::int32_t value,
                               bool byte_sized) {
  const TokenLine shape = line_of(line);
  const std::string number = std::to_string(value);
  // `offset` has to be the first character of the value, so that a '#' before it is the character
  // found here. That character separates an immediate operand from a direct address.
  const char before = shape.previous_char(offset, shape.statement);
  std::string hint;
  if (!byte_sized) {
    // The limits are the same for all 16-bit values; only the hint depends on what the value was
    // for.
    hint = shape.directive && shape.word_kind == TK_WORD ? "a .dw item is 16 bits"
           : shape.directive                             ? "addresses run from 0 to 65535"
                                                         : "the operand is 16 bits";
    return detail_at(offset, "value " + number + " is outside -32767..65535", hint);
  }
  if (before == '#') {
    hint = "an immediate operand is one byte";
  } else if (shape.directive) {
    hint = "a .db item is one byte, and .dw holds 16 bits";
  } else {
    hint = "without '#' the operand is a direct address, 0 to 255";
  }
  return detail_at(offset, "value " + number + " is outside -127..255", hint);
}

DiagnosticDetail explain_bit_range(std::size_t offset, std::int32_t value) {
  return detail_at(offset, "bit address " + std::to_string(value) + " is outside 0..255",
                   "bits are numbered 0 to 255, or written as a byte and .0 to .7");
}

DiagnosticDetail explain_not_bit_addressable(std::size_t offset, std::uint32_t byte_address) {
  // A hexadecimal number has to begin with a digit, so a byte from A0h up gets a leading zero:
  // 0E1h, but 31h. Only the low 8 bits of the address are shown.
  std::string hex = (byte_address & 0xFFu) >= 0xA0u ? "0" : "";
  hex += hex_digits_upper[(byte_address >> 4) & 0xFu];
  hex += hex_digits_upper[byte_address & 0xFu];
  return detail_at(offset, "the byte at " + hex + "h has no bit addresses",
                   "bits are in 20h to 2Fh and in the SFRs at multiples of 8");
}

DiagnosticDetail explain_relative_reach(const SourceLineAt& line, std::size_t offset,
                                        std::int32_t distance) {
  const std::string mnemonic = line_of(line).word_text();
  // std::to_string writes the minus sign itself, so only a positive distance needs a sign added:
  // 200 is shown as "+200".
  const std::string signed_distance = (distance > 0 ? "+" : "") + std::to_string(distance);
  // The default suits conditional branches. SJMP has a longer form that replaces it directly, and
  // DJNZ has no opposite condition to branch on, so both get their own advice.
  std::string hint = "branch on the opposite condition over an 'ljmp'";
  if (mnemonic == "sjmp") hint = "'ljmp' reaches all 64K";
  if (mnemonic == "djnz") hint = "shorten the loop, or let 'djnz' reach an 'ljmp' to the target";
  return detail_at(offset,
                   "the target is " + signed_distance + " bytes away, beyond the reach of " +
                       upper_ascii(mnemonic) + " (-128..+127)",
                   hint);
}

}  // namespace tarvik
