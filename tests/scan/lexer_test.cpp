#include "scan/lexer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/diagnostics.h"
#include "base/text_sink.h"
#include "scan/keyword_table.h"
#include "scan/symbol_table.h"

namespace tarvik {

// How a failing expectation shows a token.
void PrintTo(const LineToken& token, std::ostream* out) {
  *out << "{" << token.kind << ", " << token.start << ".." << token.end << "}";
}

namespace {

using namespace std::string_literals;

// One run's worth of scanning state around a lexer over `source`.
struct Scanner {
  explicit Scanner(std::string text, Pass pass = Pass::define, Syntax syntax = Syntax::standard)
      : source(std::move(text)) {
    state.current_pass = pass;
    state.syntax = syntax;
    symbols.load_predefined_symbols();
  }

  // Token kinds up to and including the end of input.
  std::vector<int> kinds() {
    std::vector<int> result;
    for (int guard = 0; guard < 10000; ++guard) {
      result.push_back(lexer.next_token());
      if (result.back() < 0) break;
    }
    return result;
  }

  // The diagnostic written when scanning the whole source ends the run.
  std::string fatal() {
    try {
      kinds();
    } catch (const FatalError&) {
      return err.text();
    }
    return "(no fatal diagnostic; stderr: " + err.text() + ")";
  }

  std::string source;
  RunState state;
  TextSink err;
  Diagnostics diag{state, err};
  SymbolTable symbols;
  Lexer lexer{source, state, diag, symbols};
};

// The Intel-style syntax's own tokens: its words, names with '?', its comments and its texts
// in single quotes; the same text in the default syntax where that reads it otherwise.
TEST(LexerIntelStyle, WordsNamesCommentsAndTexts) {
  constexpr int N = TK_NUMBER;
  constexpr int I = TK_IDENT;
  constexpr int S = TK_STRING;
  constexpr int E = TK_END_OF_INPUT;
  struct Row {
    const char* text;
    std::vector<int> intel;
    std::vector<int> standard;  ///< Empty: the default syntax ends the run on this text.
  };
  const Row rows[] = {
      {"x EQU 1", {I, TK_EQU, N, E}, {I, TK_EQU, N, E}},
      {"x SET y", {I, TK_SET, I, E}, {I, I, I, E}},
      {"Call dseg At high", {TK_CALL, TK_DSEG, TK_AT, TK_HIGH, E}, {I, I, I, I, E}},
      {"a mod b shl c", {TK_A, TK_MOD, I, TK_SHL, TK_C, E}, {TK_A, I, I, I, TK_C, E}},
      // The default syntax's directive words that the Intel-style one lacks are names there.
      {"byte word skip flag db dw",
       {I, I, I, I, TK_BYTE, TK_WORD, E},
       {TK_BYTE, TK_WORD, TK_SKIP, TK_FLAG, TK_BYTE, TK_WORD, E}},
      {"?x ?A_1 x?y", {I, I, I, E}, {'?', I, '?', I, I, '?', I, E}},
      {"nop // a comment\nret",
       {TK_NOP, '\n', TK_RET, E},
       {TK_NOP, '/', '/', TK_A, I, '\n', TK_RET, E}},
      {"nop /* one\ntwo */ ret\n",
       {TK_NOP, '\n', TK_RET, '\n', E},
       {TK_NOP, '/', '*', I, '\n', I, '*', '/', TK_RET, '\n', E}},
      {"/**/nop", {TK_NOP, E}, {'/', '*', '*', '/', TK_NOP, E}},
      {"'A' 'AB' '''' ''", {N, S, N, S, E}, {}},
      {"1 <> 2 = 3", {N, TK_NE, N, TK_EQ, N, E}, {N, TK_LT, TK_GT, N, '=', N, E}},
      {"$ $MOD52", {'$', '$', I, E}, {'$', '$', I, E}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(Scanner(row.text, Pass::define, Syntax::intel).kinds(), row.intel);
    if (!row.standard.empty()) {
      EXPECT_EQ(Scanner(row.text).kinds(), row.standard);
    }
  }
}

// Intel-style numbers: a suffix names the base and a leading zero is no octal mark.
TEST(LexerIntelStyle, Numbers) {
  struct Row {
    const char* text;
    std::int32_t value;
  };
  const Row rows[] = {
      {"017", 17},   {"0FFH", 255}, {"0ffh", 255}, {"17Q", 15}, {"17q", 15},
      {"17O", 15},   {"101B", 5},   {"0b", 0},     {"99D", 99}, {"0x1F", 31},
      {"0x1Fh", 31}, {"08", 8},     {"0B0H", 176},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    Scanner scanner(row.text, Pass::define, Syntax::intel);
    EXPECT_EQ(scanner.lexer.next_token(), TK_NUMBER);
    EXPECT_EQ(scanner.lexer.token_value().number, row.value);
  }
  EXPECT_EQ(Scanner("1FD", Pass::define, Syntax::intel).fatal(),
            "line: 1, Invalid decimal digit: F.\n");
  EXPECT_EQ(Scanner("'AB", Pass::define, Syntax::intel).fatal(),
            "line: 1, String terminated improperly..\n");
}

TEST(LexerNumbers, EveryBaseAndItsPrefixesAndSuffixes) {
  struct Row {
    const char* text;
    std::int32_t value;
  };
  const Row rows[] = {
      {"123", 123},
      {"123d", 123},
      {"123D", 123},
      {"0", 0},
      {"00", 0},
      {"017", 15},
      {"17o", 15},
      {"17O", 15},
      {"017d", 17},
      {"0x1F", 31},
      {"0X1f", 31},
      {"1Fh", 31},
      {"01fH", 31},
      {"0x1Fh", 31},
      {"0FFh", 255},
      {"0x1b", 27},
      {"0x12d", 301},
      {"101b", 5},
      {"0b101", 5},
      {"0B101b", 5},
      {"0x", 0},
      {"0b", 0},
      {"0B11", 3},
      // A final h makes a number hexadecimal whatever it begins with: the special function
      // registers and vectors of the 8051 that begin with the digits 0B.
      {"0B0h", 0xB0},  // P3
      {"0B1h", 0xB1},
      {"0B8h", 0xB8},  // IP
      {"0BAh", 0xBA},
      {"0Bh", 0x0B},  // the timer 0 vector
      {"0bh", 0x0B},
      {"0BH", 0x0B},
      {"0b1H", 0xB1},
      {"0B101h", 0xB101},
      {"0BFFFh", 0xBFFF},
      {"0xBh", 0x0B},
      {"0h", 0},
      {"0x7fffffff", 0x7fffffff},
      // 32-bit wrapping: only the low 32 bits of a value that outgrows them are kept.
      {"0FFFFFFFFh", -1},
      {"4294967296", 0},
      {"4294967299", 3},
      {"123456789ABCDEF0h", -1698898192},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    Scanner s(std::string(row.text) + "\n");
    EXPECT_EQ(s.kinds(), (std::vector<int>{TK_NUMBER, '\n', TK_END_OF_INPUT}));
    Scanner t(row.text);
    ASSERT_EQ(t.lexer.next_token(), TK_NUMBER);
    EXPECT_EQ(t.lexer.token_value().number, row.value);
  }
}

TEST(LexerNumbers, ADigitOutsideTheBaseIsFatal) {
  struct Row {
    const char* text;
    const char* message;
  };
  const Row rows[] = {
      {"0BAhh", "line: 1, Invalid hex digit: h.\n"},  // a final h, then the h of 0BAh
      {"1F", "line: 1, Invalid decimal digit: F.\n"},
      {"08", "line: 1, Invalid octal digit: 8.\n"},
      {"09", "line: 1, Invalid octal digit: 9.\n"},
      {"0o17", "line: 1, Invalid octal digit: o.\n"},  // there is no 0o prefix
      {"1hh", "line: 1, Invalid hex digit: h.\n"},     // one suffix at most
      {"12b", "line: 1, Invalid binary digit: 2.\n"},
      {"0x1x", "line: 1, Invalid hex digit: x.\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(Scanner(row.text).fatal(), row.message);
  }
}

TEST(LexerNumbers, ALongNumberIsCutAtTheWorkingTextLimit) {
  // 125 zeros and then 17: only the first 119 characters, all zeros, are converted, and the
  // dropped digits are consumed, not scanned again.
  Scanner s(std::string(125, '0') + "17\n");
  ASSERT_EQ(s.lexer.next_token(), TK_NUMBER);
  EXPECT_EQ(s.lexer.token_value().number, 0);
  EXPECT_EQ(s.lexer.next_token(), '\n');
  // 118 zeros then 17: the 119 characters kept end in 1, octal.
  Scanner t(std::string(118, '0') + "17\n");
  ASSERT_EQ(t.lexer.next_token(), TK_NUMBER);
  EXPECT_EQ(t.lexer.token_value().number, 1);
}

TEST(LexerTokens, KindsOfShortInputs) {
  struct Row {
    std::string text;
    std::vector<int> kinds;
  };
  const int N = TK_NUMBER, I = TK_IDENT, E = TK_END_OF_INPUT;
  const Row rows[] = {
      {"", {E}},
      {"\n", {'\n', E}},
      {" \t\r\n", {'\n', E}},
      {"nop\r\n", {TK_NOP, '\n', E}},
      {"nop", {TK_NOP, E}},  // no final line feed: the end of input, no newline
      {"x >> 2\n", {I, '>', '>', N, '\n', E}},
      {"x > > 2\n", {I, '>', '>', N, '\n', E}},
      {"12g", {N, I, E}},
      {"12.5", {N, TK_BITSEL, E}},
      {"P1.3", {I, TK_BITSEL, E}},
      {"P1.8", {I, '.', N, E}},
      {"20h.3", {N, TK_BITSEL, E}},
      {".org", {'.', TK_ORG, E}},
      {". org", {'.', TK_ORG, E}},
      {". 3", {'.', N, E}},
      {".", {'.', E}},
      {"mov a,@r0", {TK_MOV, TK_A, ',', '@', TK_R0, E}},
      {"#(1+2)*3/4%5|6&7<8!9-", {'#', '(', N, '+', N, ')',   '*', N,   '/', N,   '%',
                                 N,   '|', N, '&', N, TK_LT, N,   '!', N,   '-', E}},
      // Two characters make one operator; a lone < or > is a comparison, two are a shift.
      {"1<=2>=3==4!=5&&6||7>8",
       {N, TK_LE, N, TK_GE, N, TK_EQ, N, TK_NE, N, TK_LOGICAL_AND, N, TK_LOGICAL_OR, N, TK_GT, N,
        E}},
      {"1<<2 > >3 < < 4 = !", {N, '<', '<', N, '>', '>', N, '<', '<', N, '=', '!', E}},
      {"$?[\f", {'$', '?', '[', '\f', E}},
      {"\x80\xff", {0x80, 0xFF, E}},
      {"_a1 a_ r8 movcx", {I, I, I, I, E}},
      {"nop ; comment\nret\n", {TK_NOP, '\n', TK_RET, '\n', E}},
      {"nop\n; last line without a line feed", {TK_NOP, '\n', E}},
      {";\n", {'\n', E}},
      // A NUL outside a string is a stray character of its own, not the end of the input.
      {"nop\0nop\n"s, {TK_NOP, 0, TK_NOP, '\n', E}},
      {"\0"s, {0, E}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(Scanner(row.text).kinds(), row.kinds);
  }
}

TEST(LexerTokens, BitSelectorCarriesItsDigit) {
  Scanner s("ACC.0 ACC.7");
  for (int digit : {0, 7}) {
    ASSERT_EQ(s.lexer.next_token(), TK_IDENT);
    ASSERT_EQ(s.lexer.next_token(), TK_BITSEL);
    EXPECT_EQ(s.lexer.token_value().number, digit);
  }
}

TEST(LexerNames, KeywordsInAnyCaseGiveTheirEntry) {
  Scanner s("Mov MOV mov DB byte dw WORD");
  const int expected[] = {TK_MOV, TK_MOV, TK_MOV, TK_BYTE, TK_BYTE, TK_WORD, TK_WORD};
  const char* entries[] = {"mov", "mov", "mov", "db", "byte", "dw", "word"};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(s.lexer.next_token(), expected[i]);
    EXPECT_EQ(s.lexer.token_value().keyword, find_keyword(entries[i]));
  }
}

TEST(LexerNames, ASymbolKeepsTheSpellingOfItsFirstOccurrence) {
  Scanner s("Loop loop LOOP acc");
  ASSERT_EQ(s.lexer.next_token(), TK_IDENT);
  SymbolEntry* loop = s.lexer.token_value().symbol;
  ASSERT_NE(loop, nullptr);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(s.lexer.next_token(), TK_IDENT);
    EXPECT_EQ(s.lexer.token_value().symbol, loop);
  }
  EXPECT_EQ(loop->name, "Loop");
  EXPECT_FALSE(loop->defined());
  ASSERT_EQ(s.lexer.next_token(), TK_IDENT);
  EXPECT_EQ(s.lexer.token_value().symbol->name, "ACC");
  EXPECT_EQ(s.lexer.token_value().symbol->value, 0xE0);
}

TEST(LexerNames, ALongNameIsTheSymbolOfItsFirst119Characters) {
  const std::string kept = "n" + std::string(118, 'x');
  Scanner s(kept + std::string(11, 'y') + " " + kept + " " + kept.substr(0, 118) + "\n");
  ASSERT_EQ(s.lexer.next_token(), TK_IDENT);
  SymbolEntry* first = s.lexer.token_value().symbol;
  EXPECT_EQ(first->name, kept);
  ASSERT_EQ(s.lexer.next_token(), TK_IDENT);
  EXPECT_EQ(s.lexer.token_value().symbol, first);
  ASSERT_EQ(s.lexer.next_token(), TK_IDENT);
  EXPECT_NE(s.lexer.token_value().symbol, first);
  EXPECT_EQ(s.lexer.next_token(), '\n');
}

TEST(LexerCharacters, ValuesOfPlainAndEscapedCharacters) {
  struct Row {
    std::string text;
    std::int32_t value;
  };
  const Row rows[] = {
      {"'a'", 'a'},  {"' '", ' '}, {"'\"'", '"'}, {"';'", ';'},     {"'''", 39},  {"'\\''", 39},
      {"'\\0'", 0},  {"'\\o'", 0}, {"'\\O'", 0},  {"'\\\\'", 92},   {"'\\b'", 8}, {"'\\n'", 10},
      {"'\\r'", 13}, {"'\\t'", 9}, {"'\n'", 10},  {"'\xe9'", 0xE9}, {"'\0'"s, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    Scanner s(row.text);
    ASSERT_EQ(s.lexer.next_token(), TK_NUMBER);
    EXPECT_EQ(s.lexer.token_value().number, row.value);
    EXPECT_EQ(s.lexer.next_token(), TK_END_OF_INPUT);
  }
}

TEST(LexerCharacters, MalformedConstantsAreFatal) {
  struct Row {
    std::string text;
    const char* message;
  };
  const Row rows[] = {
      {"'ab'", "line: 1, Missing quote in character constant.\n"},
      {"'a", "line: 1, Missing quote in character constant.\n"},
      {"'", "line: 1, Missing quote in character constant.\n"},
      {"'\\\"'", "line: 1, Invalid escape character: \\\".\n"},  // strings only
      {"'\\x'", "line: 1, Invalid escape character: \\x.\n"},
      {"'\\", "line: 1, Invalid escape character: \\.\n"},  // nothing to show at the end
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(Scanner(row.text).fatal(), row.message);
  }
}

TEST(LexerStrings, FirstPassCountsAndSecondPassCarriesTheText) {
  struct Row {
    std::string text;
    std::string characters;
  };
  const Row rows[] = {
      {"\"abc\"", "abc"},
      {"\"\"", ""},
      {"\"a\\\"b\"", "a\"b"},
      {"\"\\\\\"", "\\"},
      {"\"\\b\\n\\r\\t\"", "\b\n\r\t"},
      {"\"a;b'c .0\"", "a;b'c .0"},
      {"\"\xe9\"", "\xe9"},
      // A NUL ends the text; the rest up to the quote is read.
      {"\"ab\0cd\"z"s, "ab"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    Scanner first(row.text, Pass::define);
    ASSERT_EQ(first.lexer.next_token(), TK_STRING);
    EXPECT_EQ(first.lexer.token_value().number, static_cast<std::int32_t>(row.characters.size()));
    Scanner second(row.text, Pass::emit);
    ASSERT_EQ(second.lexer.next_token(), TK_STRING);
    EXPECT_EQ(second.lexer.token_value().text, row.characters);
    const std::vector<int> rest =
        row.text.back() == 'z' ? std::vector<int>{TK_IDENT, -1} : std::vector<int>{-1};
    EXPECT_EQ(second.kinds(), rest);
  }
}

TEST(LexerStrings, HoldAtMost119Characters) {
  struct Row {
    std::string body;
    std::int32_t length;  // -1: too long
  };
  const Row rows[] = {
      {std::string(119, 's'), 119},
      {std::string(118, 's') + "\\n", 119},  // an escape counts as one character
      {"a"s + '\0' + std::string(117, 's'), 1},
      {std::string(120, 's'), -1},
      {std::string(119, 's') + "\\n", -1},
      {"a"s + '\0' + std::string(118, 's'), -1},  // what follows a NUL counts too
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.body.size());
    Scanner s("\"" + row.body + "\"\n");
    if (row.length < 0) {
      EXPECT_EQ(s.fatal(), "line: 1, String constant longer than 120 bytes.\n");
    } else {
      ASSERT_EQ(s.lexer.next_token(), TK_STRING);
      EXPECT_EQ(s.lexer.token_value().number, row.length);
      EXPECT_EQ(s.lexer.next_token(), '\n');
    }
  }
}

TEST(LexerStrings, MalformedStringsAreFatal) {
  struct Row {
    std::string text;
    const char* message;
  };
  const Row rows[] = {
      {"\"abc\nx\"", "line: 1, String terminated improperly..\n"},
      {"\"abc", "line: 1, String terminated improperly..\n"},
      {"\"\\'\"", "line: 1, Invalid escape character: \\'.\n"},  // character constants only
      {"\"\\0\"", "line: 1, Invalid escape character: \\0.\n"},
      {"\"\\q\"", "line: 1, Invalid escape character: \\q.\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(Scanner(row.text).fatal(), row.message);
  }
}

TEST(LexerLines, TheLineNumberAdvancesWhenTheNextLineIsScanned) {
  Scanner s("nop\n\n  ret\n");
  struct Step {
    int kind;
    int line;
  };
  const Step steps[] = {{TK_NOP, 1}, {'\n', 1}, {'\n', 2},
                        {TK_RET, 3}, {'\n', 3}, {TK_END_OF_INPUT, 4}};
  for (const Step& step : steps) {
    EXPECT_EQ(s.lexer.next_token(), step.kind);
    EXPECT_EQ(s.state.line_number, step.line);
  }
}

TEST(LexerLines, DiagnosticsNameTheLineBeingScanned) {
  EXPECT_EQ(Scanner("nop\n08\n").fatal(), "line: 2, Invalid octal digit: 8.\n");
  EXPECT_EQ(Scanner("nop\n\n\n  'ab'\n").fatal(),
            "line: 4, Missing quote in character constant.\n");
  // A line feed inside a character constant is no newline token and starts no line.
  EXPECT_EQ(Scanner("'\n' nop\n1F\n").fatal(), "line: 2, Invalid decimal digit: F.\n");
}

TEST(LexerLines, TheNewlineTokenHandsOverTheLineText) {
  Scanner s(" \tmov a,#'x' ; note\r\n\nret");
  while (s.lexer.next_token() != '\n') {
  }
  EXPECT_EQ(s.lexer.token_value().text, " \tmov a,#'x' ; note\r\n");
  EXPECT_EQ(s.lexer.source_line(), " \tmov a,#'x' ; note\r\n");
  ASSERT_EQ(s.lexer.next_token(), '\n');
  EXPECT_EQ(s.lexer.token_value().text, "\n");
  ASSERT_EQ(s.lexer.next_token(), TK_RET);
  EXPECT_EQ(s.lexer.source_line(), "ret");
  ASSERT_EQ(s.lexer.next_token(), TK_END_OF_INPUT);
  EXPECT_EQ(s.lexer.source_line(), "");
}

TEST(LexerLines, OnlyTheFirst100CharactersOfALineAreCaptured) {
  struct Row {
    std::string line;
    std::vector<int> kinds;
  };
  const Row rows[] = {
      {";" + std::string(149, 'c') + "\n", {'\n'}},
      {std::string(100, ' ') + "nop\n", {TK_NOP, '\n'}},
      // The name ends past the capture; pushing back its last character must not take the
      // 100th character out of the capture.
      {std::string(99, ' ') + ",nop\n", {',', TK_NOP, '\n'}},
      {std::string(97, ' ') + "nop nop\n", {TK_NOP, TK_NOP, '\n'}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    Scanner s(row.line);
    std::vector<int> kinds;
    do {
      kinds.push_back(s.lexer.next_token());
    } while (kinds.back() != '\n' && kinds.back() >= 0);
    EXPECT_EQ(kinds, row.kinds);
    EXPECT_EQ(s.lexer.token_value().text, row.line.substr(0, 100));
  }
}

TEST(LexerLines, TheEndOfInputLeavesTheNextPassAtLineOneWithAnEmptyLine) {
  // A last line that is a comment without a line feed, and trailing blanks after the last
  // line feed, both end in the end of input with nothing carried into the next pass.
  for (const std::string source : {"nop\n; tail", "nop\n   "}) {
    SCOPED_TRACE(source);
    Scanner s(source);
    EXPECT_EQ(s.kinds(), (std::vector<int>{TK_NOP, '\n', TK_END_OF_INPUT}));
    EXPECT_EQ(s.state.line_number, 2);
    EXPECT_EQ(s.lexer.source_line(), "");
    EXPECT_EQ(s.lexer.next_token(), TK_END_OF_INPUT);
    EXPECT_EQ(s.state.line_number, 2);

    s.lexer.rewind();
    s.state.line_number = 1;
    EXPECT_EQ(s.lexer.next_token(), TK_NOP);
    EXPECT_EQ(s.state.line_number, 1);
    EXPECT_EQ(s.lexer.next_token(), '\n');
    EXPECT_EQ(s.lexer.token_value().text, "nop\n");
  }
}

TEST(LexerLines, RewindMidLineStartsTheNextPassAfresh) {
  Scanner s("xy 12\ncd\n", Pass::define);
  EXPECT_EQ(s.lexer.next_token(), TK_IDENT);
  SymbolEntry* xy = s.lexer.token_value().symbol;
  s.lexer.rewind();
  s.state.current_pass = Pass::emit;
  EXPECT_EQ(s.kinds(), (std::vector<int>{TK_IDENT, TK_NUMBER, '\n', TK_IDENT, '\n', -1}));
  s.lexer.rewind();
  ASSERT_EQ(s.lexer.next_token(), TK_IDENT);
  EXPECT_EQ(s.lexer.token_value().symbol, xy);
  EXPECT_EQ(s.lexer.next_token(), TK_NUMBER);
  EXPECT_EQ(s.lexer.next_token(), '\n');
  EXPECT_EQ(s.lexer.token_value().text, "xy 12\n");
}

TEST(LexerChars, UnreadCharacterIsReadAndRecordedAgain) {
  Scanner s("xy");
  EXPECT_EQ(s.lexer.read_char(), 'x');
  EXPECT_EQ(s.lexer.read_char(), 'y');
  s.lexer.unread_char('y');
  EXPECT_EQ(s.lexer.source_line(), "x");
  EXPECT_EQ(s.lexer.read_char(), 'y');
  EXPECT_EQ(s.lexer.source_line(), "xy");
  EXPECT_EQ(s.lexer.read_char(), -1);
  s.lexer.unread_char(-1);
  EXPECT_EQ(s.lexer.read_char(), -1);
  EXPECT_EQ(s.lexer.source_line(), "xy");
}

TEST(LexerChars, ACharacterPushedBackOverTheEndOfALineStartsTheNextOne) {
  // After a newline token and after the end of input the capture is empty; the character
  // pushed back over that boundary is captured again when it is read again.
  Scanner s("x\ny");
  ASSERT_EQ(s.lexer.next_token(), TK_IDENT);
  ASSERT_EQ(s.lexer.next_token(), '\n');
  s.lexer.unread_char('\n');
  EXPECT_EQ(s.lexer.source_line(), "x\n");
  EXPECT_EQ(s.lexer.read_char(), '\n');
  EXPECT_EQ(s.lexer.source_line(), "\n");
  EXPECT_EQ(s.lexer.read_char(), 'y');
  EXPECT_EQ(s.lexer.source_line(), "\ny");
  s.lexer.unread_char('y');
  EXPECT_EQ(s.lexer.next_token(), TK_IDENT);
  EXPECT_EQ(s.lexer.next_token(), TK_END_OF_INPUT);
  s.lexer.unread_char('y');
  EXPECT_EQ(s.lexer.source_line(), "");
  EXPECT_EQ(s.lexer.read_char(), 'y');
  EXPECT_EQ(s.lexer.source_line(), "y");
}

}  // namespace
}  // namespace tarvik

namespace tarvik {
namespace {

// The second pass takes each name's classification from the first: after a rewind it must
// meet the same keywords and the very same symbol entries, in the same order.
TEST(LexerPasses, TheSecondPassMeetsTheFirstPassNamesInOrder) {
  Scanner s("Loop: djnz r2, LOOP\n mov A, acc\n .db Fresh\n");
  struct Token {
    int kind;
    const KeywordEntry* keyword;
    const SymbolEntry* symbol;
  };
  const auto scan = [&s] {
    std::vector<Token> tokens;
    for (int kind = s.lexer.next_token(); kind >= 0; kind = s.lexer.next_token()) {
      const SemanticValue& v = s.lexer.token_value();
      tokens.push_back(
          {kind, kind == TK_IDENT ? nullptr : v.keyword, kind == TK_IDENT ? v.symbol : nullptr});
    }
    return tokens;
  };
  const std::vector<Token> first = scan();
  s.lexer.rewind();
  s.state.current_pass = Pass::emit;
  const std::vector<Token> second = scan();
  ASSERT_EQ(first.size(), second.size());
  int names = 0;
  for (std::size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(second[i].kind, first[i].kind);
    if (first[i].kind == TK_IDENT) {
      ++names;
      EXPECT_EQ(second[i].symbol, first[i].symbol);
    } else if (first[i].kind >= TK_ORG && first[i].kind <= TK_R7) {
      EXPECT_EQ(second[i].keyword, first[i].keyword);
    }
  }
  EXPECT_EQ(names, 4);
  EXPECT_EQ(first[0].symbol, &s.symbols.intern_symbol("loop"));
}

// A second pass that runs past what the first pass met looks the further names up.
TEST(LexerPasses, NamesBeyondTheFirstPassRecordAreLookedUp) {
  Scanner s("alpha beta gamma alpha\n");
  ASSERT_EQ(s.lexer.next_token(), TK_IDENT);
  SymbolEntry* alpha = s.lexer.token_value().symbol;
  s.lexer.rewind();
  s.state.current_pass = Pass::emit;
  std::vector<SymbolEntry*> seen;
  for (int kind = s.lexer.next_token(); kind == TK_IDENT; kind = s.lexer.next_token()) {
    seen.push_back(s.lexer.token_value().symbol);
  }
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], alpha);
  EXPECT_EQ(seen[1], &s.symbols.intern_symbol("BETA"));
  EXPECT_EQ(seen[2], &s.symbols.intern_symbol("gamma"));
  EXPECT_EQ(seen[3], alpha);
}

// The second pass takes its tokens from the first pass's record: everything that a scan
// leaves for the parser and for diagnostics must come out the same, token by token, on
// lines short and long (a token that starts or ends far into its line), with numbers,
// bit selectors, strings, comments and a last line without a line feed.
TEST(LexerPasses, TheSecondPassSeesEveryTokenAsTheFirstPassScannedIt) {
  struct Seen {
    int kind;
    int line;
    std::size_t token_offset;
    std::size_t line_offset;
    bool line_ended;
    std::string line_text;
    std::int32_t number;
    const SymbolEntry* symbol;
    const KeywordEntry* keyword;
    std::string text;
    bool operator==(const Seen&) const = default;
  };
  const std::string wide(70000, ' ');
  const std::string sources[] = {
      "start: mov a, #0x1F ; set\n  .db \"ab\\tc\", 'q', 3\nP1.3 setb c\n\n  .org 2100h\nret",
      wide + "nop\n" + wide + "x, 17, \"" + std::string(50, 's') + "\" ; " + wide + "\n" + "lab" +
          std::string(80000, 'e') + " .7\n;" + wide,
      "\xEF\xBB\xBF  a . b .8 ..\r\n\t\t\n",
      // Around the limits of the record's fields: 2,047 bytes into a line, 4,096 bytes long.
      std::string(2046, ' ') + "a\n" + std::string(2047, ' ') + "b\n" + std::string(4095, 'n') +
          " " + std::string(4096, 'm') + " ;" + std::string(5000, 'c') + "\n",
  };
  for (const std::string& source : sources) {
    SCOPED_TRACE(source.substr(0, 40));
    Scanner s(source);
    const auto scan = [&s] {
      std::vector<Seen> seen;
      s.state.line_number = 1;
      for (int guard = 0; guard < 1000; ++guard) {
        const int kind = s.lexer.next_token();
        const SemanticValue& v = s.lexer.token_value();
        const bool keyword = kind >= TK_ORG && kind <= TK_R7 && kind != TK_BITSEL;
        seen.push_back({kind, s.state.line_number, s.lexer.token_offset(), s.lexer.line_offset(),
                        s.lexer.line_ended(), std::string(s.lexer.source_line()),
                        kind == TK_NUMBER || kind == TK_BITSEL ? v.number : 0,
                        kind == TK_IDENT ? v.symbol : nullptr, keyword ? v.keyword : nullptr,
                        kind == '\n' || kind == TK_STRING ? std::string(v.text) : ""});
        if (kind < 0) break;
      }
      seen.push_back({s.lexer.finish_last_line() ? 1 : 0, 0, 0, 0, false,
                      std::string(s.lexer.source_line()), 0, nullptr, nullptr, ""});
      return seen;
    };
    const std::vector<Seen> first = scan();
    s.lexer.rewind();
    s.state.current_pass = Pass::emit;
    const std::vector<Seen> second = scan();
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(first[i] == second[i])
          << "kind " << first[i].kind << " / " << second[i].kind << ", offset "
          << first[i].token_offset << " / " << second[i].token_offset;
    }
  }
}

// The names the table holds, predefined ones included.
std::size_t symbol_count(const SymbolTable& symbols) {
  std::size_t count = 0;
  for (unsigned b = 0; b < symbols.buckets(); ++b) {
    for (const SymbolEntry* entry = symbols.bucket_head(b); entry != nullptr; entry = entry->next) {
      ++count;
    }
  }
  return count;
}

// Reads the tokens of the current line after `tokens`, up to its newline or the end of input.
std::vector<LineToken> read_rest_of_line(Lexer& lexer, std::vector<LineToken> tokens) {
  for (int guard = 0; guard < 1000; ++guard) {
    const int kind = lexer.next_token();
    tokens.push_back({kind, lexer.token_offset(), lexer.token_end()});
    if (kind == '\n' || kind < 0) break;
  }
  return tokens;
}

// How a line is read: by the first pass, by the second from the first one's record, or by a
// second pass that scans the text again.
enum class Reading { first_pass, replay, afresh };

// line_tokens() gives, after any token of a line, the tokens that reading the line gives: the
// ones read so far from the record of either pass, the rest scanned ahead. It reads nothing:
// the tokens read after it are the same, and no name scanned ahead is entered.
TEST(LexerLineTokens, AreTheTokensThatReadingTheLineGives) {
  struct Row {
    std::string source;  ///< The line looked at is the last one.
    Syntax syntax = Syntax::standard;
  };
  const Row rows[] = {
      {"lbl: mov a, #'\\n' ; a comment, with ',' and \"quotes\"\n"},
      {"\t.db \"a;b\\\"c\", 'x', 0FFh, 1 << 2, 3 > > 1, 1 <= 2 >= 3 != 4 == 5 && 6 || !7 ~ $\n"},
      {"x: ''' ; '\n"},
      {"\tsetb p1.3 .8 . 5 .x\n"},
      {"first: nop\n\tcjne a, #1, *+3 ; x\n"},
      {"\tmov 30h.1, c"},
      {"\tmov a,@a+dptr\t ;"},
      {"\tmov a, b\r\n"},
      {"\tmov longname_beyond_five, x\x80y"},
      {"x EQU 1 // c\n", Syntax::intel},
      {"?a b?c /* closed */ d <> e <= f = g\n", Syntax::intel},
      {"\tDB 'it''s', 'a', \"q\" /* open\n", Syntax::intel},
      {"\tCSEG AT 0 ; c", Syntax::intel},
      // COUNT stands for R7 except at the start of its line.
      {"COUNT: mov a, COUNT\n", Syntax::intel},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.source);
    const std::size_t lines_before =
        static_cast<std::size_t>(std::count(row.source.begin(), row.source.end() - 1, '\n'));
    // A scanner at the start of the last line, reading as `reading` says, with COUNT an alias
    // of R7.
    const auto scanner_at_last_line = [&row, lines_before](Reading reading) {
      auto scanner = std::make_unique<Scanner>(row.source, Pass::define, row.syntax);
      if (reading != Reading::first_pass) {
        scanner->lexer.alias_register(scanner->lexer.intern_name("COUNT"), TK_R7);
        scanner->kinds();
        scanner->lexer.rewind();
        if (reading == Reading::afresh) scanner->lexer.scan_afresh();
        scanner->state.current_pass = Pass::emit;
      }
      scanner->lexer.alias_register(scanner->lexer.intern_name("COUNT"), TK_R7);
      for (std::size_t newlines = 0; newlines < lines_before;) {
        newlines += scanner->lexer.next_token() == '\n' ? 1 : 0;
      }
      return scanner;
    };
    const std::vector<LineToken> expected =
        read_rest_of_line(scanner_at_last_line(Reading::first_pass)->lexer, {});
    for (const Reading reading : {Reading::first_pass, Reading::replay, Reading::afresh}) {
      for (std::size_t read = 1; read <= expected.size(); ++read) {
        SCOPED_TRACE(testing::Message()
                     << "reading " << static_cast<int>(reading) << ", " << read << " read");
        const auto scanner = scanner_at_last_line(reading);
        std::vector<LineToken> tokens;
        for (std::size_t i = 0; i < read; ++i) {
          const int kind = scanner->lexer.next_token();
          tokens.push_back({kind, scanner->lexer.token_offset(), scanner->lexer.token_end()});
          // As the parser does: a last line without a line feed ends there.
          if (kind < 0) scanner->lexer.finish_last_line();
        }
        const std::size_t names = symbol_count(scanner->symbols);
        EXPECT_EQ(scanner->lexer.line_tokens(), expected);
        EXPECT_EQ(symbol_count(scanner->symbols), names);
        if (read < expected.size()) {
          EXPECT_EQ(read_rest_of_line(scanner->lexer, tokens), expected);
        }
        EXPECT_EQ(scanner->err.text(), "");
      }
    }
  }
}

// A line that begins without a newline token before it has its own tokens only: here the text
// of a macro after the line that calls it, whose arguments are taken as text. The calling line
// keeps its tokens until the next one is read.
TEST(LexerLineTokens, ALineThatBeginsWithoutANewlineHasItsOwnTokens) {
  for (const Reading reading : {Reading::first_pass, Reading::replay}) {
    SCOPED_TRACE(static_cast<int>(reading));
    Scanner scanner("x: m 1, 2\nret\n");
    const std::string body = "\tnop ; a\n\tmov a, #1\n";
    // Reads the calling line to its macro name, takes its arguments and enters the macro's
    // text; returns the tokens of the calling line that were read.
    const auto call = [&scanner]() {
      std::vector<LineToken> read;
      for (int i = 0; i < 3; ++i) {
        const int kind = scanner.lexer.next_token();
        read.push_back({kind, scanner.lexer.token_offset(), scanner.lexer.token_end()});
      }
      EXPECT_EQ(scanner.lexer.take_rest_of_line(), " 1, 2");
      return read;
    };
    if (reading == Reading::replay) {
      call();
      scanner.lexer.enter_source(body);
      while (scanner.lexer.next_token() >= 0) {
      }
      scanner.lexer.leave_source();
      while (scanner.lexer.next_token() >= 0) {
      }
      scanner.lexer.rewind();
      scanner.state.current_pass = Pass::emit;
    }
    // The arguments, read as text, are tokens of the line all the same.
    std::vector<LineToken> expected = call();
    for (const LineToken token : {LineToken{TK_NUMBER, 5, 6}, LineToken{',', 6, 7},
                                  LineToken{TK_NUMBER, 8, 9}, LineToken{'\n', 9, 10}}) {
      expected.push_back(token);
    }
    EXPECT_EQ(scanner.lexer.line_tokens(), expected);
    EXPECT_EQ(scanner.lexer.end_of_token_at(3), 4u);
    scanner.lexer.enter_source(body);
    ASSERT_EQ(scanner.lexer.next_token(), TK_NOP);
    const std::vector<LineToken> first = {{TK_NOP, 1, 4}, {'\n', 5, 9}};
    EXPECT_EQ(scanner.lexer.line_tokens(), first);
    ASSERT_EQ(scanner.lexer.next_token(), '\n');
    EXPECT_EQ(scanner.lexer.line_tokens(), first);
    ASSERT_EQ(scanner.lexer.next_token(), TK_MOV);
    EXPECT_EQ(scanner.lexer.line_tokens().front(), (LineToken{TK_MOV, 10, 13}));
    EXPECT_EQ(scanner.lexer.line_tokens().size(), 6u);
  }
}

// A last line of a comment alone, without a line feed, is no line: at the end of the input
// its tokens stay out of the current one, which is empty and lies within the source.
TEST(LexerLineTokens, AtTheEndAfterALastLineOfACommentThereAreNone) {
  Scanner scanner("\r; comment");
  ASSERT_EQ(scanner.lexer.next_token(), TK_END_OF_INPUT);
  EXPECT_FALSE(scanner.lexer.finish_last_line());
  const std::vector<LineToken> end = {{TK_END_OF_INPUT, 10, 10}};
  EXPECT_EQ(scanner.lexer.line_tokens(), end);
}

}  // namespace
}  // namespace tarvik
