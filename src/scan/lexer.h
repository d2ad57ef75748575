#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "base/diagnostics.h"
#include "base/run_state.h"
#include "scan/block_list.h"
#include "scan/token.h"

namespace tarvik {

class SymbolTable;

/// What a number that runs on into letters (12G, 0FFG) is told.
inline constexpr std::string_view number_suffix_hint =
    "a number is digits and at most one suffix: h for hexadecimal (0FFh), b for binary, o for "
    "octal, d for decimal";
struct SymbolEntry;

/// Turns the source text into tokens, one per next_token() call. Advances line_number and
/// captures the current line's first 100 characters for the listing. Tells diagnostics
/// where each token begins.
///
/// The text is scanned once: the first pass keeps a record of every token it read (kind,
/// value, where it begins and ends in its line), and the second pass, which reads the same
/// tokens in the same order, takes them from that record instead of scanning the characters
/// again. Only a string is scanned again, for its text; the lines that a false condition
/// passes over are read from the text in both passes.
class Lexer final : public SourcePosition {
 public:
  static constexpr std::size_t capture_limit = 100;
  static constexpr std::size_t text_limit = 119;

  Lexer(std::string_view source, RunState& state, Diagnostics& diag, SymbolTable& symbols);

  /// Starts again at the first character of the source, as between the two passes.
  void rewind();
  /// Returns the kind of the next token and leaves its value in token_value().
  int next_token();
  const SemanticValue& token_value() const { return token_value_; }
  /// Whether the string read last held a NUL byte, where its text was cut.
  bool string_was_cut() const { return string_cut_; }
  /// The characters captured so far on the current line (after a newline token: that line).
  std::string_view source_line() const;

  // Where the token read last begins, for diagnostics.
  std::string_view source_text() const override { return source_; }
  std::size_t line_offset() const override {
    return line_finished_ ? finished_start_ : line_start_;
  }
  std::size_t token_offset() const override { return token_start_; }
  bool line_ended() const override { return line_finished_ || token_start_ >= source_.size(); }
  std::size_t token_end() const override { return position_; }
  /// Looks the token up in the record of the tokens read, the one the second pass replays.
  std::size_t end_of_token_at(std::size_t offset) const override;

  /// Called at the end of the input: when the last line holds more than blanks and a comment
  /// but no line feed, hands its text over as a newline token would (in token_value() and
  /// source_line()) and returns true, once; otherwise false. Out of line: it is asked once
  /// per source, and the parser's token read stays small without it.
  [[gnu::noinline]] bool finish_last_line();

  /// Reads `text`, an included file, from its first line on, right after the newline of the
  /// line that included it; line_number counts its lines from 1.
  void enter_source(std::string_view text);
  /// Back in the including source after the included one has given the end of the input,
  /// on the line after the one that included it.
  void leave_source();
  /// Whether the end of the input is that of an included source.
  bool in_included_source() const { return !frames_.empty(); }

  /// The entry of `name`, made when it is new, as a name that the scan meets gets it.
  SymbolEntry& intern_name(std::string_view name);
  /// Intel-style: `name` stands for the register `register_kind` (TK_A or TK_R0..TK_R7) in
  /// the tokens scanned from here on (COUNT EQU R7); until the next rewind.
  void alias_register(const SymbolEntry& name, int register_kind);
  bool is_register_alias(const SymbolEntry& name) const;
  /// The rest of the current line, unread as tokens, up to its line feed, which ends the line
  /// as a newline token would (the line's text is in source_line() after it). For the text
  /// of a macro call's arguments.
  std::string_view take_rest_of_line();

  /// For lines that are passed over unread: whether the current source has no line left.
  bool at_end_of_source() const { return position_ >= source_.size(); }
  /// The next line up to its line feed (or the end of the source), without reading it; the
  /// line number is that line's from here on, as its first token would make it.
  std::string_view peek_line();
  /// Passes over the line that peek_line() showed, its line feed included, and returns its
  /// capture (the first 100 characters) for the listing, valid until the next read.
  std::string_view skip_line();

  /// After a fatal error on the current line, for a run that goes on: passes over the rest of
  /// the line, its line feed included (nothing when the line has ended), as if its newline
  /// token had been read. The second pass takes the line's remaining tokens from the record.
  void skip_rest_of_line();
  /// The names the lexer enters and finds.
  const SymbolTable& symbols() const { return symbols_; }
  /// Whether the first pass keeps the record of its tokens (it does unless told otherwise).
  /// Without it the second pass scans the text again, and a diagnostic finds no token's end
  /// in the record: for a run whose second pass writes from a record of its statements and
  /// whose diagnostics show no place in their line.
  void keep_token_record(bool keep) { record_tokens_ = keep; }
  /// Makes the second pass scan the text again instead of taking the tokens from the record,
  /// which a first pass that skipped parts of lines left incomplete.
  void scan_afresh() {
    tokens_replayed_ = tokens_met_.size();
    scanning_afresh_ = true;
  }

  /// The tokens of the current line, for the explanation of a diagnostic on it: those read so
  /// far, taken from the record of the tokens read, then the rest of the line as the scan will
  /// find it, up to its newline (or the end of the input), which is the last. At the end of
  /// the input, the line is the last one once finish_last_line() has handed it over. Reads
  /// nothing: the lexer is left as it was.
  std::vector<LineToken> line_tokens() const;

  /// Where reading stands between two lines: after a newline token, before the next token.
  /// A first pass marks it; the second pass goes back to it to read one line again, and reads
  /// on from there exactly as it would have after reading every line before it.
  /// Between two lines the rest of the state follows from these: the line begins at
  /// `position`, nothing of it is read, and no token's value is left that the next line's
  /// tokens do not set.
  struct Cursor {
    std::string_view source;  ///< The text being read: the main source or an included file.
    std::size_t position = 0;
    std::size_t tokens = 0;
    std::size_t numbers = 0;
    std::size_t names = 0;
    std::size_t far = 0;
    std::size_t line_first_record = 0;
    std::size_t previous_first_record = 0;
    int line_number = 1;
    bool newline_pending = false;
  };
  /// In the first pass: the place reached, with the record's counts as the replay's.
  Cursor mark() const;
  /// In the second pass: replays from `cursor`, which mark() gave in the first pass, in the
  /// main source or in a file that it includes.
  void seek(const Cursor& cursor);

  /// Next character 0..255, or -1 at the end of the input; recorded in the capture.
  int read_char();
  /// Pushes `c` back so that read_char returns it again; shortens the capture by one.
  void unread_char(int c);

 private:
  /// Scans the next token from the text, and records it in the first pass. Kept out of line,
  /// as finish_last_line() is, so that the replay of the second pass, short and frequent,
  /// needs no frame of the scan's size.
  [[gnu::noinline]] int scan_and_record();
  /// Scans the next token from the text.
  /// `S`: the syntax, whose own forms are scanned by other functions, so that the default
  /// syntax's scan stays as small as it was.
  template <Syntax S>
  int scan_token();
  [[gnu::noinline]] int scan_intel_token();
  /// Adds the token just scanned to the record of the first pass; `line_start` is where its
  /// line began before the token (a newline moves it on).
  void record_token(int kind, std::size_t line_start);
  /// Takes the next token from the record, leaving the lexer as scanning it did.
  int replay_token();
  /// Scans the name whose first character read_char() has just returned.
  template <Syntax S>
  int scan_name();
  /// The rest of an Intel-style name from `start`, read up to `end` so far (whose hash and
  /// reserved-word key are `hash` and `key`): with question marks, and its own reserved words.
  /// Out of line, as the syntax's other scans are, so that the default syntax's scan stays
  /// small.
  [[gnu::noinline]] int finish_intel_name(std::size_t start, std::size_t end, std::uint32_t hash,
                                          std::uint64_t key);
  int scan_number(int first);
  /// The same in the Intel-style syntax, whose bases are named by suffixes only.
  [[gnu::noinline]] int scan_intel_number(int first);
  /// The value of the first `length` characters of the working text in `base`; `invalid`
  /// leads the message of a digit outside the base.
  [[gnu::always_inline]] inline int convert_number(std::size_t length, unsigned base,
                                                   std::string_view invalid);
  /// A character that may begin an operator of two characters (<=, >=, ==, !=, &&, ||, and
  /// <> in the Intel-style syntax), or there a comment (// or /*) or a name (?).
  [[gnu::noinline]] int scan_compound(char c);
  /// Inside a /* comment: passes over it up to its */ and returns 0, or ends the line (or the
  /// input) inside it and returns that token.
  [[gnu::noinline]] int skip_block_comment();
  int scan_char_constant();
  /// Intel-style text in single quotes, its first quote read: a number or a string.
  int scan_quoted_text();
  int scan_string();
  int finish_line();
  /// A comment, its first character read: the line ends at its line feed (or the input).
  [[gnu::always_inline]] inline int end_comment();
  int end_of_input();
  /// Inline, so that the default syntax's scan of a name finds its symbol without a call.
  [[gnu::always_inline]] inline SymbolEntry& intern(std::string_view name, std::uint32_t hash);
  /// The character that an escape stands for, its backslash read already: \\, \b, \n, \r, \t,
  /// the constant's own `quote`, and in a character constant also \0, \o and \O.
  int read_escape(int quote);
  [[noreturn]] void invalid_escape(int c, std::size_t backslash);
  /// "Invalid ... digit: D" for `digit` at `at` of the number being scanned in `base`.
  [[noreturn, gnu::cold]] void invalid_digit(std::string_view invalid, char digit, unsigned base,
                                             std::size_t at);

  /// The current line's tokens up to the one read last, as the record holds them; none when
  /// the line was not read as tokens, or this pass reads without the record.
  std::vector<LineToken> recorded_line_tokens() const;
  /// The index in the record of the token that this pass reads next.
  std::size_t next_record() const {
    return state_.current_pass == Pass::define ? tokens_met_.size() : tokens_replayed_;
  }
  /// A line begins here without a newline token before it.
  void mark_line_record() {
    previous_first_record_ = line_first_record_;
    line_first_record_ = next_record();
  }
  /// The tokens from `at` to the end of its line, appended to `tokens` as the scan would find
  /// them; `shift_second` as shift_second_ stands there. A look-ahead: nothing is interned,
  /// reported, recorded or changed, and a token that the scan would refuse is taken as far as
  /// it goes.
  void scan_ahead(std::size_t at, bool shift_second, std::vector<LineToken>& tokens) const;
  /// The kind of a name from `start` to `end` as the scan of the Intel-style syntax gives it.
  int intel_name_kind(std::size_t start, std::size_t end) const;

  /// Where reading stopped in an including source, to go on there after the included one.
  struct Frame {
    std::string_view source;
    std::size_t position;
    std::size_t line_start;
    int line_number;
  };
  void advance_pending_line();

  std::string_view main_source_;
  std::string_view source_;
  std::size_t position_ = 0;
  /// Where the token that next_token() returned last begins: a column is this less the
  /// line's start.
  std::size_t token_start_ = 0;
  std::vector<Frame> frames_;
  RunState& state_;
  Diagnostics& diag_;
  SymbolTable& symbols_;
  SemanticValue token_value_;
  /// The capture is the source itself: the current line's characters read so far start at
  /// line_start_ and end at position_, and source_line() shows at most 100 of them. Pushing
  /// back a character read before the line began moves the start back with it, so that
  /// read_char() records that character again.
  std::size_t line_start_ = 0;
  /// Start and length of the text a newline token handed over; source_line() shows it until
  /// the next read_char() starts the next line.
  std::size_t finished_start_ = 0;
  std::size_t finished_length_ = 0;
  bool line_finished_ = false;
  /// Where the last line began when the end of the input came without a line feed; the
  /// source's size once finish_last_line() has looked at it.
  static constexpr std::size_t no_unterminated_line = static_cast<std::size_t>(-1);
  std::size_t unterminated_start_ = no_unterminated_line;
  bool newline_pending_ = false;
  /// The symbol of each name that the first pass met, in order, and how many of them the
  /// second pass has taken again.
  BlockList<SymbolEntry*> names_met_;
  std::size_t names_replayed_ = 0;

  /// One token of the first pass in four bytes: what it is (the codes end_code to keyword_code in
  /// lexer.cpp), and where it starts and ends as distances from the start of its line, which the
  /// replay follows as the scan did. A token whose distances do not fit is `far`: its start field
  /// is far_start and its two offsets stand in far_offsets_.
  struct TokenRecord {
    static constexpr std::uint32_t far_start = (1u << 11) - 1;
    static constexpr std::uint32_t length_limit = 1u << 12;
    std::uint32_t code : 9;
    std::uint32_t start : 11;   ///< Token start less line start.
    std::uint32_t length : 12;  ///< Token end less token start.
  };
  /// A number's value, and a name's symbol in names_met_, are kept beside the record.
  BlockList<TokenRecord> tokens_met_;
  BlockList<std::int32_t> numbers_met_;
  BlockList<std::size_t> far_offsets_;
  std::size_t tokens_replayed_ = 0;
  std::size_t numbers_replayed_ = 0;
  std::size_t far_replayed_ = 0;
  /// Working text of a number or string; a string token's text points into it.
  std::array<char, text_limit + 1> text_{};
  bool string_cut_ = false;
  bool in_block_comment_ = false;
  std::map<const SymbolEntry*, const KeywordEntry*> register_aliases_;
  /// The first character of a shift (<< or >>) was returned: the second is one as well.
  bool shift_second_ = false;
  /// The second pass scans the text rather than replaying the record (scan_afresh()).
  bool scanning_afresh_ = false;
  /// The first pass records the tokens it scans (keep_token_record()).
  bool record_tokens_ = true;
  /// Where a line's tokens begin in the record, for the lines that begin without a newline
  /// token before them (a macro's text after the line that calls it, an included file, a line
  /// passed over): the last such place, and the one before it.
  std::size_t line_first_record_ = 0;
  std::size_t previous_first_record_ = 0;
};

}  // namespace tarvik
