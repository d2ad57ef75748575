#include "scan/lexer.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <new>
#include <string>

#include "base/diagnostics.h"
#include "base/source_chars.h"
#include "scan/intel_words.h"
#include "scan/keyword_table.h"
#include "scan/name_hash.h"
#include "scan/symbol_table.h"

namespace tarvik {

namespace {

// For every byte: its upper-cased form if it is a name character, otherwise 0; so that the
// name loop tests and folds a character, for the hash, with one lookup.
constexpr std::array<unsigned char, 256> make_name_folds() {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    if (is_name_char(c))
      table[static_cast<std::size_t>(c)] = upper_case[static_cast<std::size_t>(c)];
  }
  return table;
}
constexpr std::array<unsigned char, 256> name_folds = make_name_folds();

// What a character starts, for the dispatch at the start of a token: one lookup instead of
// a chain of comparisons.
enum CharClass : std::uint8_t {
  single,  // a token of its own: punctuation, NUL, a byte above 127
  blank,   // skipped between tokens, but kept in the capture
  name_start,
  digit,
  line_feed,
  comment,
  string_quote,
  char_quote,
  period,
  compound,  // may begin an operator of two characters, or (Intel-style) a comment or a name
};

constexpr std::array<CharClass, 256> make_char_classes() {
  std::array<CharClass, 256> table{};
  for (int c = 0; c < 256; ++c) {
    CharClass& cls = table[static_cast<std::size_t>(c)];
    if (c == ' ' || c == '\t' || c == '\r') {
      cls = blank;
    } else if (is_letter(c) || c == '_') {
      cls = name_start;
    } else if (is_digit(c)) {
      cls = digit;
    }
  }
  table['\n'] = line_feed;
  table[';'] = comment;
  table['"'] = string_quote;
  table['\''] = char_quote;
  table['.'] = period;
  for (const char c : {'<', '>', '=', '!', '&', '|', '/', '?'}) {
    table[static_cast<unsigned char>(c)] = compound;
  }
  return table;
}
constexpr std::array<CharClass, 256> char_classes = make_char_classes();

constexpr CharClass class_of(char c) {
  return char_classes[static_cast<unsigned char>(c)];
}

// A number runs over hexadecimal digits and the letters of the base prefixes and suffixes;
// b and d are hexadecimal digits already.
constexpr bool is_number_char(char c) {
  return hex_digit_value(c) < 16 || c == 'H' || c == 'h' || c == 'O' || c == 'o' || c == 'X' ||
         c == 'x';
}

// The same for every byte, for the number loop: one lookup per character.
constexpr std::array<bool, 256> number_chars = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[static_cast<std::size_t>(c)] = is_number_char(static_cast<char>(c));
  }
  return table;
}();

// A message with a count, built in a fixed buffer so that it can be reported even when the
// heap is exhausted.
struct CountMessage {
  std::array<char, 64> buffer{};
  std::size_t length = 0;

  CountMessage(std::string_view before, std::size_t count, std::string_view after) {
    append(before);
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, count).ptr;
    append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    append(after);
  }
  void append(std::string_view text) {
    const std::size_t n = std::min(text.size(), buffer.size() - length);
    text.copy(buffer.data() + length, n);
    length += n;
  }
  std::string_view view() const { return {buffer.data(), length}; }
};

// What an invalid digit tells a reader: the digit, and how the number's base was chosen.
// `number` is the number as written.
DiagnosticDetail number_detail(std::string_view number, char digit, unsigned base,
                               std::size_t offset) {
  DiagnosticDetail detail;
  detail.offset = offset;
  detail.end = offset + 1;
  const std::string shown = std::string("'") + digit + "'";
  switch (base) {
    case 2:
      detail.message = shown + " is not a binary digit";
      detail.hint = "binary digits are 0 and 1; hexadecimal ends in h or begins with 0x";
      break;
    case 8:
      detail.message = shown + " is not an octal digit";
      detail.hint = "a number that begins with 0 is octal, so leave the 0 out for decimal";
      break;
    case 16:
      detail.message = shown + " is not a hexadecimal digit";
      detail.hint = "hexadecimal digits are 0 to 9 and A to F, with one suffix h at most";
      break;
    default:
      detail.message = shown + " is not a decimal digit";
      detail.hint =
          "write hexadecimal as 0x" + std::string(number) + " or 0" + std::string(number) + "h";
      break;
  }
  return detail;
}

// What a token record holds of its token: a character token is its own code, 0 to 255; the end
// of the input, a string, a number and a name have a code each; a bit selector's code tells
// its digit and a keyword's its keyword_table entry.
constexpr std::uint32_t end_code = 256;
constexpr std::uint32_t string_code = 257;
constexpr std::uint32_t number_code = 258;
constexpr std::uint32_t name_code = 259;
constexpr std::uint32_t bit_code = 260;
constexpr std::uint32_t keyword_code = bit_code + 8;
// The two-character operators and the Intel-style words, which no keyword_table entry has.
constexpr std::uint32_t extra_code = keyword_code + keyword_table.size();
static_assert(extra_code + (TK_KIND_END - TK_LT) <= 512, "token codes have nine bits");

// The kind of the token that a record's code stands for, as the replay returns it. A quoted
// constant kept as a string is a string; one kept as a number is a number.
int kind_of_code(std::uint32_t code) {
  if (code < 256) return static_cast<int>(code);
  if (code == end_code) return TK_END_OF_INPUT;
  if (code == string_code) return TK_STRING;
  if (code == number_code) return TK_NUMBER;
  if (code == name_code) return TK_IDENT;
  if (code < keyword_code) return TK_BITSEL;
  if (code >= extra_code) return TK_LT + static_cast<int>(code - extra_code);
  return keyword_table[code - keyword_code].token;
}

}  // namespace

// The UTF-8 byte-order mark that some editors write at the start of a file.
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

Lexer::Lexer(std::string_view source, RunState& state, Diagnostics& diag, SymbolTable& symbols)
    : main_source_(source), source_(source), state_(state), diag_(diag), symbols_(symbols) {
  rewind();
}

void Lexer::rewind() {
  frames_.clear();
  // The second pass reads the tokens the first pass recorded: its aliases are made again.
  register_aliases_.clear();
  source_ = main_source_;
  // A byte-order mark is no part of the first line: it is neither scanned nor listed.
  const std::size_t start = source_.starts_with(byte_order_mark) ? byte_order_mark.size() : 0;
  position_ = start;
  names_replayed_ = 0;
  tokens_replayed_ = 0;
  numbers_replayed_ = 0;
  far_replayed_ = 0;
  line_start_ = start;
  unterminated_start_ = no_unterminated_line;
  finished_start_ = 0;
  finished_length_ = 0;
  line_finished_ = false;
  newline_pending_ = false;
  in_block_comment_ = false;
  shift_second_ = false;
  scanning_afresh_ = false;
  line_first_record_ = 0;
  previous_first_record_ = 0;
}

Lexer::Cursor Lexer::mark() const {
  Cursor cursor;
  cursor.source = source_;
  cursor.position = position_;
  cursor.tokens = tokens_met_.size();
  cursor.numbers = numbers_met_.size();
  cursor.names = names_met_.size();
  cursor.far = far_offsets_.size();
  cursor.line_first_record = line_first_record_;
  cursor.previous_first_record = previous_first_record_;
  cursor.line_number = state_.line_number;
  cursor.newline_pending = newline_pending_;
  return cursor;
}

void Lexer::seek(const Cursor& cursor) {
  // After a newline the next line starts where reading stands, and its first token, read
  // from the record, sets where it begins and what it holds. Only that line is read from
  // here: the files that included its file are not gone back to.
  source_ = cursor.source;
  frames_.clear();
  position_ = cursor.position;
  line_start_ = cursor.position;
  token_start_ = cursor.position;
  tokens_replayed_ = cursor.tokens;
  numbers_replayed_ = cursor.numbers;
  names_replayed_ = cursor.names;
  far_replayed_ = cursor.far;
  line_first_record_ = cursor.line_first_record;
  previous_first_record_ = cursor.previous_first_record;
  state_.line_number = cursor.line_number;
  newline_pending_ = cursor.newline_pending;
  line_finished_ = false;
  // The second pass has met no end of the input before its last line; no operator is half
  // read between two lines, and the replay keeps no comment open.
  unterminated_start_ = no_unterminated_line;
  shift_second_ = false;
  in_block_comment_ = false;
}

std::string_view Lexer::source_line() const {
  if (line_finished_) return source_.substr(finished_start_, finished_length_);
  return source_.substr(line_start_, std::min(position_ - line_start_, capture_limit));
}

int Lexer::read_char() {
  line_finished_ = false;
  if (position_ >= source_.size()) return -1;
  return static_cast<unsigned char>(source_[position_++]);
}

// The source is in memory, so pushing back is stepping back over the character that
// read_char() returned last; the end of the input was never consumed and needs no step.
void Lexer::unread_char(int c) {
  if (c < 0 || position_ == 0) return;
  --position_;
  // A character read before the current line began joins it when it is read again.
  if (line_start_ > position_) line_start_ = position_;
}

void Lexer::advance_pending_line() {
  if (newline_pending_) {
    newline_pending_ = false;
    // Wraps rather than overflows on a source of more than 2^31 lines.
    state_.line_number = static_cast<int>(static_cast<unsigned>(state_.line_number) + 1u);
  }
}

void Lexer::enter_source(std::string_view text) {
  // The including line's newline is still pending: it is taken up on the way back.
  frames_.push_back(Frame{source_, position_, line_start_, state_.line_number});
  source_ = text;
  // An included file may begin with a byte-order mark as well.
  position_ = source_.starts_with(byte_order_mark) ? byte_order_mark.size() : 0;
  line_start_ = position_;
  token_start_ = position_;
  unterminated_start_ = no_unterminated_line;
  line_finished_ = false;
  newline_pending_ = false;
  state_.line_number = 1;
  mark_line_record();
}

void Lexer::leave_source() {
  if (frames_.empty()) return;
  const Frame frame = frames_.back();
  frames_.pop_back();
  source_ = frame.source;
  position_ = frame.position;
  line_start_ = frame.line_start;
  token_start_ = position_;
  // The including line ended with its line feed: it is no unterminated last line.
  unterminated_start_ = no_unterminated_line;
  line_finished_ = false;
  state_.line_number = frame.line_number;
  newline_pending_ = true;
  mark_line_record();
}

std::string_view Lexer::peek_line() {
  advance_pending_line();
  // The line looked at is the line being read from here on, and its first word the token,
  // for diagnostics on it.
  line_finished_ = false;
  mark_line_record();
  const std::size_t end = std::min(source_.find('\n', position_), source_.size());
  token_start_ = position_;
  while (token_start_ < end && class_of(source_[token_start_]) == blank) ++token_start_;
  return source_.substr(position_, end - position_);
}

std::string_view Lexer::skip_line() {
  advance_pending_line();
  const std::size_t line_feed_at = source_.find('\n', position_);
  if (line_feed_at == std::string_view::npos) {
    // The last line, without a line feed: the end of the source follows.
    const std::string_view text = source_.substr(position_, capture_limit);
    position_ = source_.size();
    line_start_ = position_;
    line_finished_ = false;
    return text;
  }
  position_ = line_feed_at + 1;
  finish_line();
  // The line passed over has no tokens in the record.
  mark_line_record();
  mark_line_record();
  return token_value_.text;
}

void Lexer::skip_rest_of_line() {
  if (line_ended()) return;
  if (state_.current_pass == Pass::emit && tokens_replayed_ < tokens_met_.size()) {
    for (;;) {
      const int kind = next_token();
      if (kind == '\n' || kind < 0) return;
    }
  }
  // The token that failed began on this line; a character or string constant may have read
  // past its line feed already.
  const std::size_t line_feed_at = source_.find('\n', std::min(token_start_, position_));
  if (line_feed_at == std::string_view::npos) {
    position_ = source_.size();
    line_start_ = position_;
    token_start_ = position_;
    line_finished_ = false;
    return;
  }
  // The line feed is read as the next token, which ends the line as a scan does.
  position_ = line_feed_at;
  line_finished_ = false;
}

int Lexer::next_token() {
  advance_pending_line();
  // The second pass reads the tokens of the first in the same order: it takes them from the
  // record as long as it lasts (a pass that reads further scans on from there).
  if (state_.current_pass == Pass::emit && tokens_replayed_ < tokens_met_.size()) {
    return replay_token();
  }
  return scan_and_record();
}

int Lexer::scan_and_record() {
  const std::size_t line_start = line_start_;
  const int kind =
      state_.syntax == Syntax::intel ? scan_intel_token() : scan_token<Syntax::standard>();
  if (state_.current_pass == Pass::define && record_tokens_) record_token(kind, line_start);
  return kind;
}

void Lexer::record_token(int kind, std::size_t line_start) {
  TokenRecord record{};
  if (kind < 0) {
    record.code = end_code;
  } else if (kind < 256) {
    record.code = static_cast<std::uint32_t>(kind);
  } else if (kind == TK_STRING) {
    record.code = string_code;
  } else if (kind == TK_NUMBER) {
    record.code = number_code;
    numbers_met_.push_back(token_value_.number);
  } else if (kind == TK_IDENT) {
    record.code = name_code;
    names_met_.push_back(token_value_.symbol);
  } else if (kind == TK_BITSEL) {
    record.code = bit_code + static_cast<std::uint32_t>(token_value_.number);
  } else if (kind > TK_IDENT) {
    record.code = extra_code + static_cast<std::uint32_t>(kind - TK_LT);
  } else {
    record.code =
        keyword_code + static_cast<std::uint32_t>(token_value_.keyword - keyword_table.data());
  }
  // Unsigned distances: a token that began before its line (a character pushed back over a
  // line feed) wraps to a distance beyond the limit.
  const std::size_t start = token_start_ - line_start;
  const std::size_t length = position_ - token_start_;
  if (start < TokenRecord::far_start && length < TokenRecord::length_limit) {
    record.start = static_cast<std::uint32_t>(start);
    record.length = static_cast<std::uint32_t>(length);
  } else {
    record.start = TokenRecord::far_start;
    far_offsets_.push_back(token_start_);
    far_offsets_.push_back(position_);
  }
  tokens_met_.push_back(record);
}

std::size_t Lexer::end_of_token_at(std::size_t offset) const {
  // A newline is a place at the end of its line rather than a range.
  if (offset == token_start_) return line_finished_ ? offset : position_;
  const std::vector<LineToken> tokens = recorded_line_tokens();
  for (auto token = tokens.rbegin(); token != tokens.rend(); ++token) {
    if (token->start == offset) return token->kind == '\n' ? token->start : token->end;
  }
  return offset;
}

int Lexer::replay_token() {
  const TokenRecord record = tokens_met_[tokens_replayed_++];
  // The line starts where it started in the first pass, so the token's offsets are those of
  // the first pass too.
  if (record.start == TokenRecord::far_start) {
    token_start_ = far_offsets_[far_replayed_++];
    position_ = far_offsets_[far_replayed_++];
  } else {
    token_start_ = line_start_ + record.start;
    position_ = token_start_ + record.length;
  }
  line_finished_ = false;
  const std::uint32_t code = record.code;
  if (code < 256) return code == '\n' ? finish_line() : static_cast<int>(code);
  switch (code) {
    case end_code:
      return end_of_input();
    case string_code:
      // Its text is scanned again: the first pass kept only its length.
      position_ = token_start_ + 1;
      if (source_[token_start_] == '\'') return scan_char_constant();
      return scan_string();
    case number_code:
      token_value_.number = numbers_met_[numbers_replayed_++];
      return TK_NUMBER;
    case name_code:
      token_value_.symbol = names_met_[names_replayed_++];
      return TK_IDENT;
    default:
      break;
  }
  if (code < keyword_code) {
    token_value_.number = static_cast<std::int32_t>(code - bit_code);
    return TK_BITSEL;
  }
  if (code >= extra_code) return TK_LT + static_cast<int>(code - extra_code);
  const KeywordEntry& keyword = keyword_table[code - keyword_code];
  token_value_.keyword = &keyword;
  return keyword.token;
}

int Lexer::end_comment() {
  // The comment stays in the capture, so that the listing shows it: the scan moves on to
  // just past the line feed, or to the end of the input.
  const std::size_t line_feed_at = source_.find('\n', position_);
  if (line_feed_at == std::string_view::npos) {
    position_ = source_.size();
    return end_of_input();
  }
  position_ = line_feed_at + 1;
  return finish_line();
}

SymbolEntry& Lexer::intern_name(std::string_view name) {
  return intern(name, elf_hash_nocase(name));
}

int Lexer::scan_intel_token() {
  return scan_token<Syntax::intel>();
}

template <Syntax S>
int Lexer::scan_token() {
  if constexpr (S == Syntax::intel) {
    if (in_block_comment_) {
      if (const int kind = skip_block_comment(); kind != 0) return kind;
    }
  }
  // Blanks are stepped over in the buffer; the first character after them starts the token.
  const char* const text = source_.data();
  std::size_t at = position_;
  while (at < source_.size() && class_of(text[at]) == blank) ++at;
  line_finished_ = false;
  token_start_ = at;
  if (at == source_.size()) {
    position_ = at;
    return end_of_input();
  }
  const char c = text[at];
  position_ = at + 1;

  switch (class_of(c)) {
    case line_feed:
      return finish_line();
    case comment:
      return end_comment();
    case string_quote:
      return scan_string();
    case char_quote:
      return scan_char_constant();
    case period: {
      // Only a digit right after the period selects a bit; P1.8 is a name, a period and 8.
      const int next = read_char();
      if (next >= '0' && next <= '7') {
        token_value_.number = next - '0';
        return TK_BITSEL;
      }
      unread_char(next);
      return '.';
    }
    case digit:
      if constexpr (S == Syntax::intel) return scan_intel_number(c);
      return scan_number(c);
    case name_start:
      return scan_name<S>();
    case compound:
      return scan_compound(c);
    case blank:
    case single:
      break;
  }
  // Any other character, NUL and bytes above 127 included, is its own token; the parser
  // rejects those the grammar does not use.
  return static_cast<unsigned char>(c);
}

int Lexer::finish_line() {
  finished_start_ = line_start_;
  finished_length_ = std::min(position_ - line_start_, capture_limit);
  // The line lies within the source, so no bounds check (and no throw) is needed.
  token_value_.text = std::string_view(source_.data() + finished_start_, finished_length_);
  // The line number advances when the next token is asked for, so that the rules reduced on
  // this newline still report this line.
  newline_pending_ = true;
  line_start_ = position_;
  line_finished_ = true;
  return '\n';
}

int Lexer::end_of_input() {
  // A last line without a line feed is dropped here, so the next pass starts clean at line 1;
  // no newline can be pending, since next_token() took it up before reading. Where it began
  // is kept for finish_last_line().
  if (unterminated_start_ == no_unterminated_line) unterminated_start_ = line_start_;
  line_start_ = position_;
  line_finished_ = false;
  return TK_END_OF_INPUT;
}

bool Lexer::finish_last_line() {
  if (unterminated_start_ >= source_.size()) return false;
  const std::size_t start = unterminated_start_;
  // Asked once: the end of the input that follows is the end.
  unterminated_start_ = source_.size();
  // Blanks or a comment alone are no statement: such a line stays unlisted, as it always was.
  const std::string_view rest = source_.substr(start);
  const std::size_t first = rest.find_first_not_of(" \t\r");
  if (first == std::string_view::npos || rest[first] == ';') return false;
  finished_start_ = start;
  finished_length_ = std::min(rest.size(), capture_limit);
  token_value_.text = source_.substr(finished_start_, finished_length_);
  line_finished_ = true;
  return true;
}

SymbolEntry& Lexer::intern(std::string_view name, std::uint32_t hash) {
  try {
    return symbols_.intern_symbol(name, hash);
  } catch (const std::bad_alloc&) {
    diag_.fatal(CountMessage("Cannot allocate ", name.size() + 1, " bytes").view());
  }
}

template <Syntax S>
int Lexer::scan_name() {
  // The first character was read already; the name runs on in the buffer up to the first
  // character that is not a name character, which is left to be read next.
  const char* const text = source_.data();
  const std::size_t start = position_ - 1;
  std::size_t end = position_;
  // The name's hash is taken on the way, for the symbol lookup, and its key as a keyword
  // (which only its last five characters reach: the earlier ones are shifted out).
  const unsigned first = name_folds[static_cast<unsigned char>(text[start])];
  std::uint32_t hash = elf_hash_step(0, first);
  std::uint64_t key = first;
  for (; end < source_.size(); ++end) {
    const unsigned folded = name_folds[static_cast<unsigned char>(text[end])];
    if (folded == 0) break;
    hash = elf_hash_step(hash, folded);
    key = (key << 8) | folded;
  }
  if constexpr (S == Syntax::intel) return finish_intel_name(start, end, hash, key);
  position_ = end;

  // Characters past the working text's limit are dropped: a long name is the same symbol as
  // its first 119 characters.
  std::string_view name(text + start, end - start);
  if (name.size() > text_limit) {
    name = name.substr(0, text_limit);
    hash = elf_hash_nocase(name);
  }
  if (name.size() <= longest_keyword) {
    if (const KeywordEntry* keyword = find_keyword_key(keyword_key(key, name.size()))) {
      token_value_.keyword = keyword;
      return keyword->token;
    }
  }
  token_value_.symbol = &intern(name, hash);
  return TK_IDENT;
}

int Lexer::finish_intel_name(std::size_t start, std::size_t end, std::uint32_t hash,
                             std::uint64_t key) {
  // An Intel-style name may hold question marks, and begin with one.
  const char* const text = source_.data();
  const std::size_t scanned_end = end;
  while (end < source_.size() && (is_name_char(text[end]) || text[end] == '?')) ++end;
  position_ = end;
  std::string_view name(text + start, std::min(end - start, text_limit));
  // The hash and the key of the name's scan stand for the whole name unless it went on.
  const bool scanned_whole = end == scanned_end && end - start <= text_limit;
  if (name.size() <= longest_keyword) {
    // The Intel-style syntax has no .byte, .word, .skip or .flag: there they are names.
    const KeywordEntry* keyword =
        scanned_whole ? find_keyword_key(keyword_key(key, name.size())) : find_keyword(name);
    if (keyword != nullptr && !is_default_only_keyword(keyword->name)) {
      token_value_.keyword = keyword;
      return keyword->token;
    }
  }
  if (const int word = find_intel_word(name); word != 0) return word;
  SymbolEntry& entry = intern(name, scanned_whole ? hash : elf_hash_nocase(name));
  token_value_.symbol = &entry;
  // A name that EQU made a register stands for it, except where a line begins, where no
  // register can and SET may give the name another.
  if (const auto alias = register_aliases_.find(&entry); alias != register_aliases_.end()) {
    bool line_start = true;
    for (std::size_t at = line_start_; at < token_start_ && line_start; ++at) {
      line_start = class_of(text[at]) == blank;
    }
    if (!line_start) {
      token_value_.keyword = alias->second;
      return alias->second->token;
    }
  }
  return TK_IDENT;
}

void Lexer::alias_register(const SymbolEntry& name, int register_kind) {
  // The register's own keyword entry, as the scan of its name would give it.
  const char word[2] = {register_kind == TK_A ? 'a' : 'r',
                        static_cast<char>('0' + (register_kind - TK_R0))};
  register_aliases_.insert_or_assign(&name, find_keyword({word, register_kind == TK_A ? 1u : 2u}));
}

bool Lexer::is_register_alias(const SymbolEntry& name) const {
  return register_aliases_.contains(&name);
}

int Lexer::scan_number(int first) {
  // As for a name, the digits run on in the buffer; the working text keeps the first 119.
  std::size_t length = 0;
  text_[length++] = static_cast<char>(first);
  for (; position_ < source_.size() && number_chars[static_cast<unsigned char>(source_[position_])];
       ++position_) {
    if (length < text_limit) text_[length++] = source_[position_];
  }

  // Every base that a prefix, a suffix or a leading zero names is noted; the first of
  // binary, hexadecimal, decimal, octal wins.
  bool binary = false;
  bool hexadecimal = false;
  bool decimal = false;
  bool octal = false;
  bool hex_prefix = false;
  // A final h makes the number hexadecimal whatever it begins with: in 0B0h, the address of
  // P3, the B is a digit and no binary prefix.
  const bool hex_suffix = text_[length - 1] == 'h' || text_[length - 1] == 'H';
  if (length >= 2 && text_[0] == '0' && (text_[1] == 'x' || text_[1] == 'X')) {
    hexadecimal = hex_prefix = true;
    text_[1] = '0';
  } else if (length >= 2 && text_[0] == '0' && (text_[1] == 'b' || text_[1] == 'B') &&
             !hex_suffix) {
    binary = true;
    text_[1] = '0';
  } else if (text_[0] == '0') {
    octal = true;
  }

  // One suffix at most; after 0x a final b or d is a hexadecimal digit.
  switch (text_[length - 1]) {
    case 'b':
    case 'B':
      if (!hex_prefix) {
        binary = true;
        --length;
      }
      break;
    case 'h':
    case 'H':
      hexadecimal = true;
      --length;
      break;
    case 'd':
    case 'D':
      if (!hex_prefix) {
        decimal = true;
        --length;
      }
      break;
    case 'o':
    case 'O':
      octal = true;
      --length;
      break;
    default:
      break;
  }

  unsigned base = 10;
  std::string_view invalid = "Invalid decimal digit: ";
  if (binary) {
    base = 2;
    invalid = "Invalid binary digit: ";
  } else if (hexadecimal) {
    base = 16;
    invalid = "Invalid hex digit: ";
  } else if (decimal) {
    base = 10;
  } else if (octal) {
    base = 8;
    invalid = "Invalid octal digit: ";
  }

  return convert_number(length, base, invalid);
}

int Lexer::convert_number(std::size_t length, unsigned base, std::string_view invalid) {
  // 32-bit wrapping: digits past the top keep only the low 32 bits of the value.
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned digit = hex_digit_value(text_[i]);
    if (digit >= base) invalid_digit(invalid, text_[i], base, token_start_ + i);
    value = value * base + digit;
  }
  token_value_.number = static_cast<std::int32_t>(value);
  return TK_NUMBER;
}

void Lexer::invalid_digit(std::string_view invalid, char digit, unsigned base, std::size_t at) {
  std::string message(invalid);
  message.push_back(digit);
  DiagnosticDetail detail =
      number_detail(source_.substr(token_start_, position_ - token_start_), digit, base, at);
  // 0FFG: letters that no number has run on after it; the base is no help then.
  std::size_t end = position_;
  while (end < source_.size() && is_name_char(source_[end])) ++end;
  if (end > position_) {
    detail.offset = token_start_;
    detail.end = end;
    detail.message =
        "'" + std::string(source_.substr(token_start_, end - token_start_)) + "' is not a number";
    detail.hint = std::string(number_suffix_hint);
  }
  diag_.fatal(message, detail);
}

void Lexer::invalid_escape(int c, std::size_t backslash) {
  std::string message = "Invalid escape character: \\";
  // At the end of the input there is no character to show.
  if (c >= 0) message.push_back(static_cast<char>(c));
  DiagnosticDetail detail;
  detail.offset = backslash;
  detail.message = "unknown escape '" + message.substr(message.size() - (c >= 0 ? 2 : 1)) + "'";
  detail.hint = "the escapes are \\\\, \\b, \\n, \\r, \\t and the quote";
  diag_.fatal(message, detail);
}

int Lexer::read_escape(int quote) {
  const std::size_t backslash = position_ - 1;
  const int escape = read_char();
  switch (escape) {
    case '\\':
      return '\\';
    case 'b':
      return '\b';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case '0':
    case 'o':
    case 'O':
      // The NUL escapes belong to character constants; in a string they are invalid.
      if (quote == '\'') return 0;
      break;
    default:
      if (escape == quote) return quote;
      break;
  }
  invalid_escape(escape, backslash);
}

int Lexer::scan_char_constant() {
  if (state_.syntax == Syntax::intel) return scan_quoted_text();
  // Whatever follows the quote is the value, a blank, a quote or a line feed included.
  int value = read_char();
  if (value == '\\') value = read_escape('\'');
  if (read_char() != '\'') {
    diag_.fatal("Missing quote in character constant",
                {.offset = token_start_,
                 .message = "a character constant holds one character between two quotes",
                 .hint = "write text as a string, in double quotes"});
  }
  token_value_.number = value;
  return TK_NUMBER;
}

int Lexer::scan_string() {
  std::size_t count = 0;   // characters after escapes, the limit's measure
  std::size_t length = 0;  // characters before the first NUL: the string's text
  bool cut = false;
  for (;;) {
    int c = read_char();
    if (c == '"') {
      // The Intel-style syntax writes a quote inside its string twice.
      if (state_.syntax != Syntax::intel || position_ >= source_.size() ||
          source_[position_] != '"') {
        break;
      }
      ++position_;
    }
    if (c == '\n' || c < 0) {
      diag_.fatal("String terminated improperly.",
                  {.offset = token_start_,
                   .message = "unterminated string: no closing '\"' on its line",
                   .hint = "a string ends on the line where it begins"});
    }
    if (c == '\\') c = read_escape('"');
    if (count == text_limit) {
      diag_.fatal(CountMessage("String constant longer than ", text_limit + 1, " bytes").view(),
                  {.offset = token_start_,
                   .message = "a string holds at most 119 characters",
                   .hint = "split it over several .db items or lines"});
    }
    ++count;
    // A NUL ends the text as a terminator would; what follows still counts toward the limit.
    if (c == 0) cut = true;
    if (!cut) text_[length++] = static_cast<char>(c);
  }

  // The first pass only counts the bytes; the second emits them. An .include reads the text
  // in both.
  text_[length] = '\0';
  string_cut_ = cut;
  token_value_.text = std::string_view(text_.data(), length);
  if (state_.current_pass == Pass::define) token_value_.number = static_cast<std::int32_t>(length);
  return TK_STRING;
}

int Lexer::scan_intel_number(int first) {
  // Intel-style numbers: a suffix names the base (B, O or Q, D, H), a leading zero does
  // not make a number octal, and 0x still leads a hexadecimal one.
  std::size_t length = 0;
  text_[length++] = static_cast<char>(first);
  for (; position_ < source_.size(); ++position_) {
    const char c = source_[position_];
    if (!number_chars[static_cast<unsigned char>(c)] && c != 'q' && c != 'Q') break;
    if (length < text_limit) text_[length++] = c;
  }
  if (length >= 2 && text_[0] == '0' && (text_[1] == 'x' || text_[1] == 'X')) {
    text_[1] = '0';
    if (text_[length - 1] == 'h' || text_[length - 1] == 'H') --length;
    return convert_number(length, 16, "Invalid hex digit: ");
  }
  switch (text_[length - 1]) {
    case 'b':
    case 'B':
      return convert_number(length - 1, 2, "Invalid binary digit: ");
    case 'h':
    case 'H':
      return convert_number(length - 1, 16, "Invalid hex digit: ");
    case 'd':
    case 'D':
      return convert_number(length - 1, 10, "Invalid decimal digit: ");
    case 'o':
    case 'O':
    case 'q':
    case 'Q':
      return convert_number(length - 1, 8, "Invalid octal digit: ");
    default:
      return convert_number(length, 10, "Invalid decimal digit: ");
  }
}

int Lexer::skip_block_comment() {
  // A /* comment */ may run over several lines: each line it covers ends as an empty one.
  const std::size_t close = source_.find("*/", position_);
  const std::size_t line_feed_at = source_.find('\n', position_);
  if (close != std::string_view::npos && close < line_feed_at) {
    position_ = close + 2;
    in_block_comment_ = false;
    return 0;
  }
  token_start_ = position_;
  if (line_feed_at == std::string_view::npos) {
    position_ = source_.size();
    in_block_comment_ = false;
    return end_of_input();
  }
  position_ = line_feed_at + 1;
  return finish_line();
}

int Lexer::scan_compound(char c) {
  const bool intel = state_.syntax == Syntax::intel;
  const char next = position_ < source_.size() ? source_[position_] : '\0';
  switch (c) {
    case '<':
    case '>': {
      if (next == '=') {
        ++position_;
        return c == '<' ? TK_LE : TK_GE;
      }
      if (intel && c == '<' && next == '>') {
        ++position_;
        return TK_NE;
      }
      // A shift is two '<' or two '>', blanks allowed between them.
      if (shift_second_) {
        shift_second_ = false;
        return c;
      }
      std::size_t at = position_;
      while (at < source_.size() && class_of(source_[at]) == blank) ++at;
      if (at < source_.size() && source_[at] == c) {
        shift_second_ = true;
        return c;
      }
      return c == '<' ? TK_LT : TK_GT;
    }
    case '=':
      if (next == '=') {
        ++position_;
        return TK_EQ;
      }
      return intel ? static_cast<int>(TK_EQ) : static_cast<int>('=');
    case '!':
      if (next == '=') {
        ++position_;
        return TK_NE;
      }
      return c;
    case '&':
    case '|':
      if (next == c) {
        ++position_;
        return c == '&' ? TK_LOGICAL_AND : TK_LOGICAL_OR;
      }
      return c;
    case '/':
      if (intel && next == '/') return end_comment();
      if (intel && next == '*') {
        ++position_;
        in_block_comment_ = true;
        if (const int kind = skip_block_comment(); kind != 0) return kind;
        return scan_token<Syntax::intel>();
      }
      return c;
    case '?':
      if (intel) return scan_name<Syntax::intel>();
      return c;
    default:
      return c;
  }
}

int Lexer::scan_quoted_text() {
  // Intel-style text between single quotes: one character is a number, any other count a
  // string (for DB); a quote inside is written twice, and there are no escapes.
  std::size_t length = 0;
  for (;;) {
    const int c = read_char();
    if (c == '\n' || c < 0) {
      diag_.fatal("String terminated improperly.",
                  {.offset = token_start_,
                   .message = "unterminated string: no closing quote on its line",
                   .hint = "a string ends on the line where it begins"});
    }
    if (c == '\'') {
      if (position_ >= source_.size() || source_[position_] != '\'') break;
      ++position_;
    }
    if (length == text_limit) {
      diag_.fatal(CountMessage("String constant longer than ", text_limit + 1, " bytes").view(),
                  {.offset = token_start_,
                   .message = "a string holds at most 119 characters",
                   .hint = "split it over several DB items or lines"});
    }
    text_[length++] = static_cast<char>(c);
  }
  if (length == 1) {
    token_value_.number = static_cast<unsigned char>(text_[0]);
    return TK_NUMBER;
  }
  text_[length] = '\0';
  string_cut_ = false;
  token_value_.text = std::string_view(text_.data(), length);
  if (state_.current_pass == Pass::define) token_value_.number = static_cast<std::int32_t>(length);
  return TK_STRING;
}

std::string_view Lexer::take_rest_of_line() {
  advance_pending_line();
  const std::size_t from = position_;
  const std::size_t line_feed_at = source_.find('\n', position_);
  const std::size_t end = line_feed_at == std::string_view::npos ? source_.size() : line_feed_at;
  const std::string_view rest = source_.substr(from, end - from);
  token_start_ = end;
  if (line_feed_at == std::string_view::npos) {
    // The last line without a line feed: its text is handed over as a newline's would be.
    position_ = source_.size();
    finished_start_ = line_start_;
    finished_length_ = std::min(position_ - line_start_, capture_limit);
    token_value_.text = source_.substr(finished_start_, finished_length_);
    line_start_ = position_;
    line_finished_ = true;
    unterminated_start_ = source_.size();
    mark_line_record();
    return rest;
  }
  position_ = line_feed_at + 1;
  finish_line();
  mark_line_record();
  return rest;
}

std::vector<LineToken> Lexer::recorded_line_tokens() const {
  std::vector<LineToken> tokens;
  // A pass that reads without the record has none of the current line.
  const bool define = state_.current_pass == Pass::define;
  if (!define && scanning_afresh_) return tokens;
  // The tokens of the current line are the last ones read; each record's start counts from
  // the start of its line, which for all of them is the current line's.
  std::size_t count = next_record();
  // The line's first record: where the line began after the last place that began one
  // without a newline token; or, for a line that such a place ended (a macro call's), where
  // the line before it began. A line that is being read but has no record yet has none.
  std::size_t first = line_first_record_;
  if (count <= line_first_record_) {
    if (!line_finished_) return tokens;
    first = previous_first_record_;
  }
  std::size_t far = define ? far_offsets_.size() : far_replayed_;
  const std::size_t line_start = line_offset();
  while (count > first) {
    const TokenRecord record = tokens_met_[--count];
    const int kind = kind_of_code(record.code);
    const bool newest = tokens.empty();
    if ((kind == '\n' || kind < 0) && !newest) break;
    std::size_t start = line_start + record.start;
    std::size_t end = start + record.length;
    if (record.start == TokenRecord::far_start) {
      if (far < 2) break;
      far -= 2;
      start = far_offsets_[far];
      end = far_offsets_[far + 1];
    }
    // The token read last is the newest, unless a line ended without its newline token; a
    // record that the line's start does not place within it belongs to another line.
    if ((newest && !line_finished_ && start != token_start_) || start < line_start || end < start ||
        end > source_.size()) {
      break;
    }
    tokens.push_back({kind, start, end});
  }
  std::reverse(tokens.begin(), tokens.end());
  return tokens;
}

std::vector<LineToken> Lexer::line_tokens() const {
  std::vector<LineToken> tokens = recorded_line_tokens();
  if (!tokens.empty() && (tokens.back().kind == '\n' || tokens.back().kind < 0)) return tokens;
  // A shift's first '<' or '>' is told from its second by counting them along the line.
  bool shift_second = false;
  for (const LineToken& token : tokens) {
    shift_second = (token.kind == '<' || token.kind == '>') && !shift_second;
  }
  scan_ahead(tokens.empty() ? line_offset() : tokens.back().end, shift_second, tokens);
  return tokens;
}

int Lexer::intel_name_kind(std::size_t start, std::size_t end) const {
  const std::string_view name = source_.substr(start, std::min(end - start, text_limit));
  if (name.size() <= longest_keyword) {
    const KeywordEntry* keyword = find_keyword(name);
    if (keyword != nullptr && !is_default_only_keyword(keyword->name)) return keyword->token;
  }
  if (const int word = find_intel_word(name); word != 0) return word;
  // A register's other name stands for it except at the start of its line.
  bool line_start = true;
  for (std::size_t at = line_offset(); at < start && line_start; ++at) {
    line_start = class_of(source_[at]) == blank;
  }
  if (!line_start) {
    for (const auto& [entry, keyword] : register_aliases_) {
      if (compare_nocase(entry->name, name) == 0) return keyword->token;
    }
  }
  return TK_IDENT;
}

void Lexer::scan_ahead(std::size_t at, bool shift_second, std::vector<LineToken>& tokens) const {
  const bool intel = state_.syntax == Syntax::intel;
  const std::size_t size = source_.size();
  const auto char_at = [this, size](std::size_t i) { return i < size ? source_[i] : '\0'; };
  // The line ends with a newline token from `start` past its line feed, or with the end of
  // the input.
  const auto end_line = [&](std::size_t start, std::size_t from) {
    const std::size_t line_feed_at = source_.find('\n', from);
    if (line_feed_at == std::string_view::npos) {
      tokens.push_back({TK_END_OF_INPUT, start, size});
    } else {
      tokens.push_back({'\n', start, line_feed_at + 1});
    }
  };
  for (;;) {
    while (at < size && class_of(source_[at]) == blank) ++at;
    if (at >= size) {
      tokens.push_back({TK_END_OF_INPUT, size, size});
      return;
    }
    const std::size_t start = at;
    const char c = source_[at++];
    int kind = static_cast<unsigned char>(c);
    switch (class_of(c)) {
      case line_feed:
        tokens.push_back({'\n', start, at});
        return;
      case comment:
        end_line(start, at);
        return;
      case string_quote:
        while (at < size && source_[at] != '"' && source_[at] != '\n') {
          at += source_[at] == '\\' && at + 1 < size && source_[at + 1] != '\n' ? 2 : 1;
        }
        if (char_at(at) == '"') ++at;
        kind = TK_STRING;
        break;
      case char_quote:
        if (intel) {
          // Text in single quotes, a quote inside written twice: one character is a number.
          std::size_t length = 0;
          while (at < size && source_[at] != '\n') {
            if (source_[at] == '\'') {
              if (char_at(at + 1) != '\'') break;
              ++at;
            }
            ++at;
            ++length;
          }
          if (char_at(at) == '\'') ++at;
          kind = length == 1 ? TK_NUMBER : TK_STRING;
        } else {
          // The character (or an escape's two), then the closing quote.
          at = std::min(at + (char_at(at) == '\\' ? 2 : 1), size);
          if (char_at(at) == '\'') ++at;
          kind = TK_NUMBER;
        }
        break;
      case period:
        if (char_at(at) >= '0' && char_at(at) <= '7') {
          ++at;
          kind = TK_BITSEL;
        }
        break;
      case digit:
        while (at < size && (number_chars[static_cast<unsigned char>(source_[at])] ||
                             (intel && (source_[at] == 'q' || source_[at] == 'Q')))) {
          ++at;
        }
        kind = TK_NUMBER;
        break;
      case name_start:
        while (at < size && (is_name_char(source_[at]) || (intel && source_[at] == '?'))) ++at;
        if (intel) {
          kind = intel_name_kind(start, at);
        } else {
          const KeywordEntry* keyword = at - start <= longest_keyword
                                            ? find_keyword(source_.substr(start, at - start))
                                            : nullptr;
          kind = keyword != nullptr ? keyword->token : TK_IDENT;
        }
        break;
      case compound: {
        const char next = char_at(at);
        if ((c == '<' || c == '>') && next == '=') {
          ++at;
          kind = c == '<' ? TK_LE : TK_GE;
        } else if (c == '<' && intel && next == '>') {
          ++at;
          kind = TK_NE;
        } else if (c == '<' || c == '>') {
          // A shift is two of them, blanks allowed between.
          std::size_t after = at;
          while (after < size && class_of(source_[after]) == blank) ++after;
          if (shift_second) {
            shift_second = false;
          } else if (char_at(after) == c) {
            shift_second = true;
          } else {
            kind = c == '<' ? TK_LT : TK_GT;
          }
        } else if ((c == '=' || c == '!') && next == '=') {
          ++at;
          kind = c == '=' ? TK_EQ : TK_NE;
        } else if (c == '=' && intel) {
          kind = TK_EQ;
        } else if ((c == '&' || c == '|') && next == c) {
          ++at;
          kind = c == '&' ? TK_LOGICAL_AND : TK_LOGICAL_OR;
        } else if (c == '/' && intel && next == '/') {
          end_line(start, at);
          return;
        } else if (c == '/' && intel && next == '*') {
          // A comment that closes on its line is passed over; one that does not ends it.
          const std::size_t close = source_.find("*/", at + 1);
          const std::size_t line_feed_at = source_.find('\n', at + 1);
          if (close == std::string_view::npos || close >= line_feed_at) {
            end_line(at + 1, at + 1);
            return;
          }
          at = close + 2;
          continue;
        } else if (c == '?' && intel) {
          while (at < size && (is_name_char(source_[at]) || source_[at] == '?')) ++at;
          kind = intel_name_kind(start, at);
        }
        break;
      }
      case blank:
      case single:
        break;
    }
    tokens.push_back({kind, start, at});
  }
}

}  // namespace tarvik
