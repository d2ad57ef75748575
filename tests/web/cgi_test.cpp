// The CGI program as the web server runs it: the request in its environment and on its
// standard input, the answer on its standard output. Good requests must answer what the
// command line writes for the same source and options; bad ones must be refused with the
// right status before any assembly; limits must answer 503 and end the process.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/process.h"
#include "web/handler_places.h"
#include "web/json.h"

// POSIX leaves it to the program to declare this. The tests walk it to hand the sanitizer settings
// of this process on to the handler.
extern char** environ;

// Sanitized builds of the handler run without a memory bound (their shadow memory needs
// terabytes of address space), so the memory limit is tested only without them.
#if defined(__SANITIZE_ADDRESS__)
#define TARVIK_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test of the feature stands in an #if of its own because a preprocessor without __has_feature
// could not parse the call, even behind a `defined` in the same condition.
#define TARVIK_TEST_SANITIZED 1
#endif
#endif

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using tarvik::web::JsonValue;

// One run of the handler, taken apart by run_cgi. Without a blank line after the headers, `status`
// stays 0 and `json` empty, and `process` still holds the raw output for the failure message.
struct Answer {
  int status = 0;
  std::map<std::string, std::string> headers;  ///< Names in lower case.
  std::string body;
  std::optional<JsonValue> json;
  tarvik::test::ProcessResult process;
};

/// A fresh private directory for one test, removed with everything in it.
class TempDir {
 public:
  // mkdtemp writes the final name over the X's in `pattern` itself, so the string is the path
  // afterwards. When it fails, `path_` stays empty.
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tarvik-web-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    // The overload with an error code is used because an exception leaving a destructor would end
    // the test program. An empty path means that no directory was made, so there is nothing to
    // remove.
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  // A copy would make two destructors remove the same directory, the first one while the other
  // object is still in use.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

/// Runs the CGI program with `variables` (and the sanitizer settings of this process) and
/// `body` on its standard input, in `workdir` when given, and takes its answer apart.
Answer run_cgi(const std::vector<std::string>& variables, const std::string& body,
               const fs::path& workdir = {}) {
  // Takes the captured output and also serves as the working directory when the caller names none.
  // It goes away on return, by which time the output is held in `answer`.
  TempDir capture;
  std::vector<std::string> environment = variables;
  // Of this process's environment just the sanitizer settings and PATH are added to the list,
  // after the request's own variables. A TARVIK_WEB_ setting in the tester's shell is not copied.
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (entry.starts_with("ASAN_OPTIONS=") || entry.starts_with("UBSAN_OPTIONS=") ||
        entry.starts_with("PATH=")) {
      environment.emplace_back(entry);
    }
  }
  Answer answer;
  answer.process = tarvik::test::run_process(
      {TARVIK_WEB_CGI},
      tarvik::test::ProcessOptions{.dir = workdir.empty() ? capture.path() : workdir,
                                   .capture = capture.path(),
                                   .input = body,
                                   .environment = environment,
                                   .time_limit = std::chrono::seconds{60}});
  const std::string& out = answer.process.out;
  // The first empty line ends the headers. An answer without one is returned as it is, and
  // expect_well_formed then reports it through the missing JSON.
  const std::size_t end = out.find("\r\n\r\n");
  if (end == std::string::npos) return answer;
  // Keeping two bytes past `end` leaves the last header its own line ending. getline splits at the
  // newline, and the carriage return left over is dropped in the loop.
  std::istringstream head(out.substr(0, end + 2));
  for (std::string line; std::getline(head, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    // Header names do not depend on case, so the tests can look them up in lower case. The cast is
    // needed because tolower is undefined for negative values, which a plain char may hold.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    answer.headers[name] = line.substr(colon + 2);
  }
  // A CGI program reports its status in a header. stoi reads the leading digits and stops at the
  // first other character, so a reason phrase after the number does no harm. Without the header
  // the status stays 0, which no test expects.
  if (answer.headers.count("status") != 0) answer.status = std::stoi(answer.headers["status"]);
  // The four bytes skipped are the two line endings that `end` points at.
  answer.body = out.substr(end + 4);
  tarvik::web::JsonError error;
  answer.json = tarvik::web::parse_json(answer.body, error);
  return answer;
}

/// A POST of `body` as JSON, with its true length.
Answer post(const std::string& body, std::vector<std::string> extra = {}) {
  // `extra` is a copy, so a caller can pass the same settings to several requests without these
  // three variables piling up in them.
  extra.push_back("REQUEST_METHOD=POST");
  extra.push_back("CONTENT_TYPE=application/json");
  extra.push_back("CONTENT_LENGTH=" + std::to_string(body.size()));
  return run_cgi(extra, body);
}

// The result includes the quotes, which is why request_body can put it straight after a colon.
std::string json_string(std::string_view text) {
  std::string out;
  tarvik::web::append_json_string(out, text);
  return out;
}

// An absent argument becomes a JSON null and an empty one becomes "". The two must stay distinct,
// as the command line also tells a missing -A from a bare one.
std::string request_body(std::string_view source, std::string_view format,
                         const std::optional<std::string>& argument) {
  return "{\"source\":" + json_string(source) + ",\"format\":" + json_string(format) +
         ",\"argument\":" + (argument ? json_string(*argument) : "null") + "}";
}

/// What a string in an answer must hold for these bytes: the bytes themselves when they are
/// UTF-8, with U+FFFD where they are not.
std::string as_answered(std::string_view bytes) {
  // Sends the bytes through the same escaping and parsing that an answer goes through, so invalid
  // UTF-8 is replaced here just as it is there. The result is used unchecked, which relies on
  // append_json_string writing a string that parses.
  tarvik::web::JsonError error;
  return tarvik::web::parse_json(json_string(bytes), error)->text;
}

/// Every answer, good or bad, is JSON with the security headers and a version.
void expect_well_formed(const Answer& answer, std::string_view what) {
  // Names the case in each failure below, since the line numbers reported are those of this shared
  // helper.
  SCOPED_TRACE(std::string(what));
  EXPECT_EQ(answer.process.status, 0) << answer.process.err;
  EXPECT_EQ(answer.process.signal, 0);
  EXPECT_FALSE(answer.process.timed_out);
  // Stops the helper here when the body did not parse, because the checks below look into the
  // JSON.
  ASSERT_TRUE(answer.json) << answer.process.out;
  EXPECT_EQ(answer.headers.at("content-type"), "application/json");
  EXPECT_EQ(answer.headers.at("x-content-type-options"), "nosniff");
  const std::string& policy = answer.headers.at("content-security-policy");
  EXPECT_NE(policy.find("default-src 'none'"), std::string::npos);
  EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos);
  EXPECT_EQ(answer.json->find("version")->text, "1");
  // The header is optional, but when it is sent it must count the bytes of the body exactly.
  if (answer.headers.count("content-length") != 0) {
    EXPECT_EQ(answer.headers.at("content-length"), std::to_string(answer.body.size()));
  }
  // Raw control bytes never reach the body: they are all escaped.
  for (const char c : answer.body) {
    // The cast matters where char is signed: the UTF-8 byte 0xC3 would be -61 there and pass for a
    // control byte. Newline is the one control byte let through.
    EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << int(c);
  }
}

// Gives the code inside the answer's "error" object. The two texts in parentheses equal no real
// code, so a comparison fails and shows which part was absent instead of reading through a null
// pointer.
std::string error_code(const Answer& answer) {
  if (!answer.json) return "(no JSON)";
  const JsonValue* error = answer.json->find("error");
  return error == nullptr ? "(no error)" : error->find("code")->text;
}

// Each row breaks one rule of the request and expects the status and error code for it. A new rule
// needs a row here, and a row must break just one, or the order of the handler's checks would
// decide the code.
TEST(CgiHandler, RefusesBadRequestsWithTheirStatus) {
  struct Case {
    std::string_view name;
    std::string method;
    // Without a value the variable is left out of the environment altogether.
    std::optional<std::string> content_type;
    std::optional<std::string> content_length;  ///< The body's length when not given.
    std::string body;
    int status;
    std::string_view code;
  };
  const std::string good = R"({"source":"nop\n","format":"hex"})";
  const std::string json = "application/json";
  // 262145 is one byte over the limit that the next test fills exactly. Both "too_large" rows send
  // an empty body, so the refusal must come from the announced length alone. The 26-digit length
  // fits no 64-bit integer and still has to count as too large, not as a bad number.
  const Case cases[] = {
      {"GET", "GET", json, {}, "", 405, "method_not_allowed"},
      {"PUT", "PUT", json, {}, good, 405, "method_not_allowed"},
      {"lower-case post", "post", json, {}, good, 405, "method_not_allowed"},
      {"no content type", "POST", std::nullopt, {}, good, 415, "unsupported_media_type"},
      {"text/plain", "POST", "text/plain", {}, good, 415, "unsupported_media_type"},
      {"form",
       "POST",
       "application/x-www-form-urlencoded",
       {},
       good,
       415,
       "unsupported_media_type"},
      {"other charset",
       "POST",
       "application/json; charset=latin1",
       {},
       good,
       415,
       "unsupported_media_type"},
      {"json-ish", "POST", "application/jsonx", {}, good, 415, "unsupported_media_type"},
      {"no length", "POST", json, "", good, 411, "length_required"},
      {"length not a number", "POST", json, "12a", good, 400, "bad_length"},
      {"negative length", "POST", json, "-1", good, 400, "bad_length"},
      {"over the limit", "POST", json, "262145", "", 413, "too_large"},
      {"far over the limit", "POST", json, "99999999999999999999999999", "", 413, "too_large"},
      {"shorter than its length", "POST", json, "100", good, 400, "incomplete_body"},
      {"empty body", "POST", json, {}, "", 400, "malformed_json"},
      {"trailing comma",
       "POST",
       json,
       {},
       R"({"source":"nop","format":"hex",})",
       400,
       "malformed_json"},
      {"raw newline in a string",
       "POST",
       json,
       {},
       "{\"source\":\"nop\n\",\"format\":\"hex\"}",
       400,
       "malformed_json"},
      {"invalid UTF-8",
       "POST",
       json,
       {},
       "{\"source\":\"\xC3(\",\"format\":\"hex\"}",
       400,
       "malformed_json"},
      {"lone surrogate",
       "POST",
       json,
       {},
       R"({"source":"\ud800","format":"hex"})",
       400,
       "malformed_json"},
      {"duplicate field",
       "POST",
       json,
       {},
       R"({"source":"a","source":"b","format":"hex"})",
       400,
       "invalid_request"},
      {"nested too deeply",
       "POST",
       json,
       {},
       std::string(100, '[') + std::string(100, ']'),
       400,
       "malformed_json"},
      {"an array", "POST", json, {}, "[]", 400, "invalid_request"},
      {"missing source", "POST", json, {}, R"({"format":"hex"})", 400, "invalid_request"},
      {"source not a string",
       "POST",
       json,
       {},
       R"({"source":1,"format":"hex"})",
       400,
       "invalid_request"},
      {"missing format", "POST", json, {}, R"({"source":"nop"})", 400, "invalid_request"},
      {"unknown format",
       "POST",
       json,
       {},
       R"({"source":"nop","format":"HEX"})",
       400,
       "invalid_request"},
      {"argument a number",
       "POST",
       json,
       {},
       R"({"source":"nop","format":"tdr","argument":5})",
       400,
       "invalid_request"},
      {"unknown field",
       "POST",
       json,
       {},
       R"({"source":"nop","format":"hex","file":"/etc/passwd"})",
       400,
       "invalid_request"},
      {"other version",
       "POST",
       json,
       {},
       R"({"version":2,"source":"nop","format":"hex"})",
       400,
       "invalid_request"},
      {"unknown syntax",
       "POST",
       json,
       {},
       R"({"source":"NOP","format":"hex","syntax":"Intel"})",
       400,
       "invalid_request"},
      {"syntax not a string",
       "POST",
       json,
       {},
       R"({"source":"NOP","format":"hex","syntax":null})",
       400,
       "invalid_request"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> variables = {"REQUEST_METHOD=" + c.method};
    if (c.content_type) variables.push_back("CONTENT_TYPE=" + *c.content_type);
    // An absent value stands for the body's true length, while an empty string leaves
    // CONTENT_LENGTH out. So "no length" gives "" and "GET" gives {}, which announces 0.
    const std::string length = c.content_length.value_or(std::to_string(c.body.size()));
    if (!length.empty()) variables.push_back("CONTENT_LENGTH=" + length);
    const Answer answer = run_cgi(variables, c.body);
    expect_well_formed(answer, c.name);
    EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body;
    EXPECT_EQ(error_code(answer), c.code) << c.name;
    // An answer to an assembled source carries an exit status, so its absence shows that the
    // request was refused before assembly.
    EXPECT_EQ(answer.json->find("exit_status"), nullptr) << c.name << ": assembled";
    if (c.status == 405) {
      // A 405 must name the methods that are allowed. The count comes first because `at` would
      // throw when the header is absent.
      EXPECT_EQ(answer.headers.count("allow") ? answer.headers.at("allow") : "", "POST");
    }
  }
}

// Requests at the edge of what is allowed: a media type in mixed case with a quoted charset, white
// space around the object, fields in another order and optional fields spelled out.
TEST(CgiHandler, AcceptsWhatAStrictReaderMustAccept) {
  struct Case {
    std::string_view name;
    std::string content_type;
    std::string body;
  };
  // The last row's object is 33 bytes long, so 262144 - 33 spaces after it bring the body to the
  // limit exactly. The spaces are valid JSON white space.
  const Case cases[] = {
      {"charset and case", "Application/JSON; charset=\"UTF-8\"",
       R"({"source":"nop\n","format":"hex"})"},
      {"version and null argument", "application/json",
       R"( {"version":1,"format":"tdr","argument":null,"source":"nop\n"} )"},
      {"default syntax named", "application/json",
       R"({"source":"nop\n","format":"hex","syntax":"default"})"},
      // ORG and DB without periods are errors in the default syntax.
      {"Intel-style syntax", "application/json",
       R"({"source":"ORG 0\nLOOP: DB 1\nEND\n","format":"hex","syntax":"intel"})"},
      {"exactly the limit", "application/json",
       R"({"source":"nop\n","format":"hex"})" + std::string(262144 - 33, ' ')},
  };
  for (const Case& c : cases) {
    const Answer answer = run_cgi({"REQUEST_METHOD=POST", "CONTENT_TYPE=" + c.content_type,
                                   "CONTENT_LENGTH=" + std::to_string(c.body.size())},
                                  c.body);
    expect_well_formed(answer, c.name);
    EXPECT_EQ(answer.status, 200) << c.name << ": " << answer.body;
    // JsonValue gives numbers as their text, so they are compared with strings here and in the
    // tests below.
    EXPECT_EQ(answer.json->find("exit_status")->text, "0") << c.name;
  }
}

/// What the command line writes for one source and options: the object of a -cgi run (the
/// records after the banner for hex, the file "stdout" for the others) and the listing,
/// error stream and exit status of a plain run.
struct CommandLineOutput {
  std::string object;
  std::string listing;
  std::string messages;
  // No exit status is negative, so a value left unset cannot match an answer by chance.
  int status = -1;
};

// Runs the assembler twice over the same source in one directory: once with -cgi for the object,
// once without for the listing, the messages and the exit status. The result is the reference that
// the handler's answers are compared with.
CommandLineOutput command_line(std::string_view source, std::string_view format,
                               const std::optional<std::string>& argument,
                               std::string_view syntax = "default") {
  TempDir dir;
  std::vector<std::string> options = {TARVIK_BINARY, "-F" + std::string(format)};
  // The value is joined to the option, so an empty argument yields a bare "-A" and an absent one
  // yields no option at all.
  if (argument) options.push_back("-A" + *argument);
  options.push_back("-fsyntax=" + std::string(syntax));
  CommandLineOutput out;
  tarvik::test::write_file(dir.path() / "prog.asm", source);
  std::vector<std::string> cgi = options;
  // Position 1 is right behind the program's path, which has to stay first.
  cgi.insert(cgi.begin() + 1, "-cgi");
  cgi.push_back("prog");
  const fs::path capture = dir.path() / "capture";
  fs::create_directory(capture);
  const tarvik::test::ProcessResult cgi_run =
      tarvik::test::run_process(cgi, {.dir = dir.path(), .capture = capture});
  if (format == "hex") {
    std::size_t at = 0;
    // Steps over the five lines of the banner by moving `at` just past each newline. If the output
    // has fewer than five, `at` becomes npos and the object is empty. When nothing follows the
    // fifth, `at` equals the size and substr gives an empty string too.
    for (int line = 0; line < 5 && at != std::string::npos; ++line) {
      at = cgi_run.out.find('\n', at);
      if (at != std::string::npos) ++at;
    }
    out.object = at == std::string::npos ? "" : cgi_run.out.substr(at);
  } else {
    out.object = tarvik::test::read_file(dir.path() / "stdout");
  }
  // The source is written again so that the plain run starts from the same text, whatever the
  // first run did to the file.
  tarvik::test::write_file(dir.path() / "prog.asm", source);
  options.push_back("prog");
  const tarvik::test::ProcessResult run =
      tarvik::test::run_process(options, {.dir = dir.path(), .capture = capture});
  out.listing = tarvik::test::read_file(dir.path() / "prog.lst");
  out.messages = run.err;
  out.status = run.status;
  return out;
}

// Compares the handler with the command line for every source under every option set: 10 sources
// and 8 sets make 80 requests, each checked against two runs of the assembler.
TEST(CgiHandler, AnswersWhatTheCommandLineWrites) {
  const std::string blink =
      tarvik::test::read_file(fs::path(TARVIK_SOURCE_DIR) / "examples" / "blink.asm");
  // The listing keeps 60 bytes of a line: here the first byte of the second "\xC3\xA9".
  const std::string long_comment = "nop ; " + std::string(51, 'x') + "\xC3\xA9\xC3\xA9\xC3\xA9";
  struct Case {
    std::string_view name;
    std::string source;
  };
  // The rows with a NUL use the `s` suffix, which keeps the literal's full length; a std::string
  // made from a plain literal would end at the NUL. In the second row, .skip 300 puts `far` beyond
  // the 127 bytes that sjmp can jump forward.
  const Case sources[] = {
      {"blink", blink},
      {"counted error in the second pass", ".org 0\nsjmp far\n.skip 300\nfar: nop\n"},
      {"fatal error after code", ".org 0\nmov a,#1\nmov a,@r5\nnop\n"},
      {"counted error in the first pass", ".org 0\n.flag f, 300\nnop\n"},
      {"NUL in a comment", ".org 0\nnop ; a\0b\nret\n"s},
      {"NUL outside a comment", ".org 0\nnop\0\nret\n"s},
      {"characters beyond ASCII", ".org 0\n; \xF0\x9F\x98\x80 \xC3\xA9\n.db \"\xC3\xA9\"\n"},
      {"a character cut by the listing", ".org 0\n" + long_comment + "\n"},
      {"markup in a comment", ".org 0\nnop ; <script>alert(1)</script>\n"},
      {"empty source", ""},
  };
  struct Options {
    std::string_view format;
    std::optional<std::string> argument;
  };
  // "tdr" appears twice on purpose: without an argument, and with an empty one.
  const Options options[] = {
      {"hex", std::nullopt}, {"srec2", std::nullopt}, {"srec3", "4096"},
      {"srec4", "-1"},       {"tdr", std::nullopt},   {"tdr", ""},
      {"byte", "7"},         {"od", std::nullopt},
  };
  for (const Case& source : sources) {
    for (const Options& option : options) {
      const std::string what = std::string(source.name) + ", " + std::string(option.format) +
                               (option.argument ? " -A" + *option.argument : "");
      SCOPED_TRACE(what);
      const CommandLineOutput expected =
          command_line(source.source, option.format, option.argument);
      const Answer answer = post(request_body(source.source, option.format, option.argument));
      expect_well_formed(answer, what);
      // A source with errors is still a good request. It answers 200, and the failure shows in the
      // messages and the exit status.
      ASSERT_EQ(answer.status, 200) << answer.body;
      const JsonValue& json = *answer.json;
      if (source.name == "a character cut by the listing") {
        // Checks the row itself. 6 + 51 = 57 bytes stand before the first two-byte character, so
        // byte 60 is the first half of the second one. If the listing were cut elsewhere, its
        // bytes would be valid UTF-8, and the replacement of a broken character would go untested.
        EXPECT_NE(as_answered(expected.listing), expected.listing) << "no character is cut";
      }
      EXPECT_EQ(json.find("object")->text, as_answered(expected.object));
      EXPECT_EQ(json.find("listing")->text, as_answered(expected.listing));
      EXPECT_EQ(json.find("messages")->text, as_answered(expected.messages));
      EXPECT_EQ(json.find("exit_status")->text, std::to_string(expected.status));
      EXPECT_EQ(json.find("format")->text, option.format);
      // One record per line of the error stream.
      const auto lines = std::count(expected.messages.begin(), expected.messages.end(), '\n');
      EXPECT_EQ(static_cast<long>(json.find("diagnostics")->items.size()), lines);
    }
  }
}

// Sends "syntax":"intel" and expects what -fsyntax=intel gives on the command line.
TEST(CgiHandler, TheIntelStyleSyntaxAnswersAsTheCommandLineWithItsOption) {
  const std::string_view sources[] = {
      "$MOD52\nCOUNT EQU 3\n  ORG 0\nSTART: MOV R7,#COUNT\n  DJNZ R7,$\n  JMP START\n  END\n",
      // A fatal error on the third line, and the same line read in the default syntax.
      "  ORG 0\n  NOP\n  MOV A,@R5\n  END\n",
  };
  for (const std::string_view source : sources) {
    SCOPED_TRACE(std::string(source));
    const CommandLineOutput expected = command_line(source, "hex", std::nullopt, "intel");
    // This run in the default syntax serves only to show that the option matters for the source.
    // If both syntaxes gave the same messages, a handler that ignored the field could pass
    // unnoticed.
    const CommandLineOutput plain = command_line(source, "hex", std::nullopt);
    const Answer answer =
        post("{\"source\":" + json_string(source) + ",\"format\":\"hex\",\"syntax\":\"intel\"}");
    expect_well_formed(answer, "intel");
    ASSERT_EQ(answer.status, 200) << answer.body;
    const JsonValue& json = *answer.json;
    EXPECT_NE(expected.messages, plain.messages) << "the syntaxes read the source alike";
    EXPECT_EQ(json.find("object")->text, as_answered(expected.object));
    EXPECT_EQ(json.find("listing")->text, as_answered(expected.listing));
    EXPECT_EQ(json.find("messages")->text, as_answered(expected.messages));
    EXPECT_EQ(json.find("exit_status")->text, std::to_string(expected.status));
  }
}

// Checks the parts of an answer that are structured data, not copied text: positions, fixes and
// the address ranges that hold code.
TEST(CgiHandler, DiagnosticsAndRangesAreData) {
  const Answer answer =
      post(request_body(".org 0\nmov a,#1\n.org 10h\n.db 1,2\nfoo bar\n", "hex", std::nullopt));
  expect_well_formed(answer, "syntax error");
  const JsonValue& json = *answer.json;
  EXPECT_EQ(json.find("completed")->kind, JsonValue::Kind::boolean);
  EXPECT_FALSE(json.find("completed")->boolean);
  const std::vector<JsonValue>& diagnostics = json.find("diagnostics")->items;
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0].find("line")->text, "5");
  EXPECT_EQ(diagnostics[0].find("kind")->text, "fatal");
  EXPECT_EQ(diagnostics[0].find("message")->text, "unknown instruction 'foo'");
  EXPECT_EQ(diagnostics[0].find("column")->text, "1");
  EXPECT_EQ(diagnostics[0].find("hint")->kind, JsonValue::Kind::string);
  // The range is the word 'foo'; a name close to no mnemonic has no fix.
  EXPECT_EQ(diagnostics[0].find("end_column")->text, "4");
  EXPECT_EQ(diagnostics[0].find("fixes")->kind, JsonValue::Kind::array);
  EXPECT_TRUE(diagnostics[0].find("fixes")->items.empty());

  // A fix is the columns it replaces and the text that replaces them.
  const Answer fixable = post(request_body("\tmov a #1\n", "hex", std::nullopt));
  expect_well_formed(fixable, "fixable");
  const std::vector<JsonValue>& fixed = fixable.json->find("diagnostics")->items;
  ASSERT_EQ(fixed.size(), 1u);
  // The tab counts as one column, so `mov` starts at 2, `a` is at 6, the space at 7 and `#` at 8.
  // The error marks the `#`, but the fix replaces the space before it, from 7 to 8, with ", ", and
  // the line becomes `mov a, #1`.
  EXPECT_EQ(fixed[0].find("column")->text, "8");
  EXPECT_EQ(fixed[0].find("end_column")->text, "9");
  const std::vector<JsonValue>& fixes = fixed[0].find("fixes")->items;
  ASSERT_EQ(fixes.size(), 1u);
  EXPECT_EQ(fixes[0].find("column")->text, "7");
  EXPECT_EQ(fixes[0].find("end_column")->text, "8");
  EXPECT_EQ(fixes[0].find("text")->text, ", ");

  const Answer clean =
      post(request_body(".org 0\nmov a,#1\n.org 10h\n.db 1,2\nnop\n", "hex", std::nullopt));
  expect_well_formed(clean, "clean");
  // `mov a,#1` puts 2 bytes at address 0. After .org 10h, which is 16, the two data bytes and the
  // nop make one range of 3, so there are 5 bytes in all. The gap between them belongs to no
  // range.
  EXPECT_EQ(clean.json->find("bytes")->text, "5");
  const std::vector<JsonValue>& ranges = clean.json->find("ranges")->items;
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].find("start")->text, "0");
  EXPECT_EQ(ranges[0].find("length")->text, "2");
  EXPECT_EQ(ranges[1].find("start")->text, "16");
  EXPECT_EQ(ranges[1].find("length")->text, "3");
  EXPECT_TRUE(clean.json->find("diagnostics")->items.empty());
}

TEST(CgiHandler, EveryErrorAndTheWarningsAreAnswered) {
  // As in the editor form: each mistake is a diagnostic of its own, and a line that
  // assembles but misleads is a warning.
  const Answer answer =
      post(request_body(".org 0\nmvo a, #1\nclr p1\nsjmp lopp\nloop: nop\n", "hex", std::nullopt));
  expect_well_formed(answer, "two mistakes");
  const std::vector<JsonValue>& diagnostics = answer.json->find("diagnostics")->items;
  ASSERT_EQ(diagnostics.size(), 2u);
  EXPECT_EQ(diagnostics[0].find("line")->text, "2");
  EXPECT_EQ(diagnostics[1].find("line")->text, "4");
  EXPECT_EQ(diagnostics[1].find("hint")->text, "did you mean 'loop'?");
  EXPECT_EQ(answer.json->find("exit_status")->text, "1");

  const Answer warned = post(request_body(".org 0\nclr p1\n", "hex", std::nullopt));
  expect_well_formed(warned, "a warning");
  const std::vector<JsonValue>& warnings = warned.json->find("diagnostics")->items;
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].find("kind")->text, "warning");
  EXPECT_EQ(warnings[0].find("line")->text, "2");
  // A warning alone does not change the exit status.
  EXPECT_EQ(warned.json->find("exit_status")->text, "0");
}

/// A source of `lines` symbol definitions, each a new name in the symbol table.
std::string long_source(int lines) {
  // Numbering the names keeps them distinct, so the symbol table grows with each line and the
  // source never fails on a repeated definition.
  std::string source;
  for (int i = 0; i < lines; ++i) source += ".equ s" + std::to_string(i) + ", 1\n";
  return source;
}

TEST(CgiHandler, LimitsAnswer503AndEndTheProcess) {
  // 300,000 lines take hundreds of milliseconds of CPU time; 20 ms are allowed.
  const std::string big = request_body(long_source(300000), "hex", std::nullopt);
  // The source is about 4.7 MB and its escaped newlines bring the body to about 5 MB, so the
  // request limit is raised. Under the limit of 262144 bytes it would be refused with 413 before
  // any CPU time was spent.
  const Answer cpu = post(big, {"TARVIK_WEB_CPU_MS=20", "TARVIK_WEB_MAX_REQUEST_BYTES=8000000"});
  expect_well_formed(cpu, "CPU limit");
  EXPECT_EQ(cpu.status, 503);
  EXPECT_EQ(error_code(cpu), "cpu_limit");

  // The 100 lines come to 1,190 bytes: 10 for each line, plus 190 digits in the names. The answer
  // holds a listing of them, so it cannot fit into 1000 bytes.
  const std::string small = request_body(long_source(100), "od", std::nullopt);
  const Answer output = post(small, {"TARVIK_WEB_MAX_RESPONSE_BYTES=1000"});
  expect_well_formed(output, "output limit");
  EXPECT_EQ(output.status, 503);
  EXPECT_EQ(error_code(output), "output_too_large");

#ifndef TARVIK_TEST_SANITIZED
  // The body, its source and 300,000 symbols need far more than 16 MiB.
  const Answer memory = post(big, {"TARVIK_WEB_MEMORY_MB=16", "TARVIK_WEB_CPU_MS=20000",
                                   "TARVIK_WEB_MAX_REQUEST_BYTES=8000000"});
  // This request also raises the CPU limit to 20,000 ms; with the 20 ms used above, the CPU limit
  // could be reached before the memory limit.
  expect_well_formed(memory, "memory limit");
  EXPECT_EQ(memory.status, 503);
  EXPECT_EQ(error_code(memory), "memory_limit");
#endif
}

// A request is assembled from its own text alone: whatever a source names, no file of the
// server is read. The handler's working directory holds a file that such a line would name.
TEST(CgiHandler, ReadsNoFileThatTheSourceNames) {
  TempDir dir;
  tarvik::test::write_file(dir.path() / "secret.asm", ".db \"SECRET-4711\"\n");
  // Three ways to name the file: the directive with a period, the same without one, and an
  // absolute path, which would work from any working directory.
  const std::vector<std::string> lines = {
      ".include \"secret.asm\"", "include secret.asm",
      ".include \"" + (dir.path() / "secret.asm").string() + "\""};
  for (const std::string& line : lines) {
    for (const std::string_view format : {"hex", "od"}) {
      const std::string body = request_body(".org 0\n" + line + "\nnop\n", format, std::nullopt);
      const Answer answer = run_cgi({"REQUEST_METHOD=POST", "CONTENT_TYPE=application/json",
                                     "CONTENT_LENGTH=" + std::to_string(body.size())},
                                    body, dir.path());
      expect_well_formed(answer, line);
      // Whatever the assembler makes of the line, the request itself is well formed and is
      // answered with 200.
      EXPECT_EQ(answer.status, 200) << line;
      // Neither the text nor its bytes in any object format.
      for (const std::string_view secret : {"SECRET-4711", "53 45 43 52", "53454352"}) {
        // 53 45 43 52 are the ASCII codes of "SECR". They are looked for both with spaces and run
        // together, because the bytes of an included file would show up in the object as hex
        // digits and not as text.
        EXPECT_EQ(answer.body.find(secret), std::string::npos) << line << ", " << format;
      }
    }
  }
  // run_cgi keeps its capture files in a directory of its own, so the one entry expected here is
  // secret.asm.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
      << "the handler left a file in its working directory";
}

// A client that sends less than it announced and keeps the connection open: the handler
// waits for the rest only as long as its wall-time limit, then answers 503.
TEST(CgiHandler, ABodyThatNeverEndsReachesTheTimeLimit) {
  // This test starts the handler by itself because it has to keep the writing end of the handler's
  // input open without sending more, while run_process is handed its whole input beforehand.
  int input[2];
  int output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  std::vector<std::string> variables = {"REQUEST_METHOD=POST", "CONTENT_TYPE=application/json",
                                        "CONTENT_LENGTH=100", "TARVIK_WEB_TIME_LIMIT_S=1"};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (entry.starts_with("ASAN_OPTIONS=") || entry.starts_with("UBSAN_OPTIONS=")) {
      variables.emplace_back(entry);
    }
  }
  // `env` holds pointers into the strings of `variables`, so that vector must not change from here
  // until execve. The null pointer at the end marks where the list stops. All this is built before
  // the fork, which leaves the child just system calls to make.
  std::vector<char*> env;
  for (std::string& variable : variables) env.push_back(variable.data());
  env.push_back(nullptr);
  char program[] = TARVIK_WEB_CGI;
  char* argv[] = {program, nullptr};
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(input[0], 0);
    dup2(output[1], 1);
    // After dup2 the child needs none of the four original descriptors. If it kept input[1], it
    // would hold the writing end of its own input.
    for (const int fd : {input[0], input[1], output[0], output[1]}) close(fd);
    execve(program, argv, env.data());
    // Reached only when execve fails. _exit leaves without running the exit handlers and buffers
    // inherited from the test program, and 127 then fails the check of the status below.
    _exit(127);
  }
  close(input[0]);
  // The parent must give up its copy of the writing end, or the read loop below would wait forever
  // for an end of file.
  close(output[1]);
  // 10 of the 100 announced bytes are sent. input[1] then stays open until the answer has been
  // read, so the handler meets neither more data nor an end of file.
  ASSERT_EQ(write(input[1], "{\"source\":", 10), 10);
  std::string out;
  char buffer[4096];
  // Reads until the handler closes its output, so the time taken afterwards covers the whole wait.
  for (ssize_t n; (n = read(output[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  const auto elapsed = std::chrono::steady_clock::now() - started;
  close(input[1]);
  close(output[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // Reaching the limit must end the handler by a normal exit with status 0, not by a signal.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(out.find("Status: 503"), std::string::npos) << out;
  EXPECT_NE(out.find("\"code\":\"time_limit\""), std::string::npos) << out;
  // The limit is 1 second. The wide margin allows for a slow machine and still tells a working
  // limit from a handler that hangs.
  EXPECT_LT(elapsed, std::chrono::seconds(10));
}

// The web server passes an error it found itself in REDIRECT_STATUS, and the handler turns it into
// a JSON answer of the usual form.
TEST(CgiHandler, ErrorsTheServerFoundAreAnsweredWithoutReadingTheBody) {
  const Answer answer = run_cgi({"REDIRECT_STATUS=413", "REQUEST_METHOD=POST",
                                 "CONTENT_TYPE=application/json", "CONTENT_LENGTH=999999"},
                                "");
  expect_well_formed(answer, "413 from the server");
  EXPECT_EQ(answer.status, 413);
  EXPECT_EQ(error_code(answer), "too_large");
  // 431 and 408 are taken over as the status. A value with a stray letter, one outside the range
  // of error statuses and one that is too short all become 400.
  for (const auto& [redirected, status] :
       {std::pair{"431", 431}, {"408", 408}, {"200x", 400}, {"999", 400}, {"20", 400}}) {
    const Answer other =
        run_cgi({"REDIRECT_STATUS=" + std::string(redirected), "REQUEST_METHOD=POST",
                 "CONTENT_TYPE=application/json", "CONTENT_LENGTH=5"},
                "");
    expect_well_formed(other, redirected);
    EXPECT_EQ(other.status, status) << redirected;
    // Five bytes are announced and none are sent, so a handler that went on to read the body would
    // answer "incomplete_body" here.
    EXPECT_EQ(error_code(other), "bad_request") << redirected;
  }
}

/// Locks (`lock`) or unlocks bytes [start, start + length) of `fd` as another handler would
/// hold its places there.
bool hold_places(int fd, long long start, long long length, bool lock) {
  // The braces set the remaining fields to zero. For F_OFD_SETLK, l_pid has to be 0 or the call
  // fails.
  struct flock region {};
  region.l_type = lock ? F_WRLCK : F_UNLCK;
  region.l_whence = SEEK_SET;
  region.l_start = start;
  region.l_len = length;
  // This kind of lock belongs to the open file and not to the process, and F_OFD_SETLK does not
  // wait: if another holder has part of the range, the function returns false.
  return fcntl(fd, F_OFD_SETLK, &region) == 0;
}

// The places are taken as the server's other handlers see them: here this test holds them.
// With every handler place held, a request waits its turn for the queue's time and is then
// answered 503; a place given back lets the next one in. With every client place held, a
// request is refused at once with 429.
TEST(CgiHandler, AFullServerAnswersBusyOrTooManyRequests) {
  TempDir dir;
  const fs::path lock_file = dir.path() / "handlers.lock";
  // A write lock needs a descriptor open for writing. O_CLOEXEC keeps the descriptor out of the
  // handlers started below; an inherited copy would share the open file and, with it, the locks
  // that are meant to stand in their way.
  const int fd = open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const std::string body = request_body(".org 0\nnop\n", "hex", std::nullopt);
  const std::vector<std::string> settings = {
      "TARVIK_WEB_LOCK_FILE=" + lock_file.string(), "TARVIK_WEB_HANDLERS=2",
      "TARVIK_WEB_HANDLERS_PER_CLIENT=1", "TARVIK_WEB_QUEUE_MS=200", "REMOTE_ADDR=127.0.0.5"};

  // The handler places start at byte 1, so with TARVIK_WEB_HANDLERS=2 the bytes 1 and 2 are all of
  // them.
  ASSERT_TRUE(hold_places(fd, 1, 2, true));
  const auto start = std::chrono::steady_clock::now();
  const Answer busy = post(body, settings);
  const auto waited = std::chrono::steady_clock::now() - start;
  expect_well_formed(busy, "no handler place");
  EXPECT_EQ(busy.status, 503);
  EXPECT_EQ(error_code(busy), "busy");
  // The lower bound shows that the request really queued for its 200 ms and was not turned away at
  // once.
  EXPECT_GE(waited, std::chrono::milliseconds{200}) << "answered busy before its wait was over";

  // Gives back byte 2 while byte 1 stays held, so the request gets in only if the handler looks
  // beyond the first place.
  ASSERT_TRUE(hold_places(fd, 2, 1, false));
  const Answer admitted = post(body, settings);
  EXPECT_EQ(admitted.status, 200) << admitted.body;

  // Frees the other handler place as well, so that the refusal below can come only from the client
  // places.
  ASSERT_TRUE(hold_places(fd, 1, 1, false));
  using tarvik::web::HandlerPlaces;
  // The whole range is locked, so the test need not work out which part of it belongs to the
  // address in REMOTE_ADDR.
  ASSERT_TRUE(hold_places(fd, HandlerPlaces::client_base,
                          static_cast<long long>(HandlerPlaces::client_groups), true));
  const Answer refused = post(body, settings);
  expect_well_formed(refused, "no client place");
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(error_code(refused), "too_many_requests");
  // Closing the only descriptor of this open file also releases the client places still locked.
  close(fd);
}

}  // namespace
