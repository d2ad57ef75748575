/*
 * Turns a web request to assemble a source into a JSON answer, doing no input or output of its own
 * and keeping no state between calls. The request's head is checked first, which yields either a
 * refusal or the number of body bytes to read. The body is then parsed, its fields are validated,
 * the source is assembled in memory and the outcome is written as JSON. Refusals share one error
 * layout, whereas a source with assembly errors still gets status 200, with its diagnostics in the
 * body. A last step lays out any response as CGI text.
 */
#include "web/api.h"

#include <algorithm>

#include "driver/in_memory.h"
#include "output/format_registry.h"
#include "scan/name_hash.h"
#include "web/json.h"

namespace tarvik::web {
namespace {

// Strips just spaces and tabs, the optional white space of HTTP fields. The result is a view into
// the caller's text, empty when all of it is blank.
std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

/// Whether a Content-Type value names JSON: "application/json", in any case, with no
/// parameter but a charset of UTF-8.
bool is_json_media_type(std::string_view value) {
  std::size_t semicolon = value.find(';');
  // Without a semicolon, find gives npos and substr takes the whole value.
  if (!same_name_nocase(trim(value.substr(0, semicolon)), "application/json")) return false;
  // Each pass drops the text up to the semicolon found before and looks for the next one.
  // "application/json; charset=utf-8" takes one pass; a trailing semicolon leaves an empty
  // parameter, which has no equals sign and is refused.
  while (semicolon != std::string_view::npos) {
    value.remove_prefix(semicolon + 1);
    semicolon = value.find(';');
    const std::string_view parameter = trim(value.substr(0, semicolon));
    const std::size_t equals = parameter.find('=');
    if (equals == std::string_view::npos) return false;
    if (!same_name_nocase(trim(parameter.substr(0, equals)), "charset")) return false;
    std::string_view charset = trim(parameter.substr(equals + 1));
    // A charset may be quoted. The size test keeps a lone quote from serving as both ends, which
    // would make the length below wrap around.
    if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"') {
      charset = charset.substr(1, charset.size() - 2);
    }
    if (!same_name_nocase(charset, "utf-8")) return false;
  }
  return true;
}

void append_number(std::string& out, unsigned long long value) {
  out += std::to_string(value);
}

// Starts with the comma, so it serves every member but an object's first; callers write that one
// together with the opening brace.
void append_member(std::string& out, std::string_view name) {
  out.push_back(',');
  append_json_string(out, name);
  out.push_back(':');
}

/// Writes `items` as a JSON array, each by `write_item`.
template <class Items, class WriteItem>
void append_array(std::string& out, const Items& items, WriteItem write_item) {
  out.push_back('[');
  bool first = true;
  for (const auto& item : items) {
    // The comma goes before each item but the first, so an empty list gives [] and none ends in a
    // comma.
    if (!first) out.push_back(',');
    first = false;
    write_item(item);
  }
  out.push_back(']');
}

std::string_view severity_name(Severity severity) {
  switch (severity) {
    case Severity::fatal:
      return "fatal";
    case Severity::error:
      return "error";
    case Severity::warning:
      return "warning";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler can
  // warn when a new severity is not handled.
  return "error";
}

/// The fields of a valid request.
struct AssembleRequest {
  std::string source;
  std::string format;
  // Empty both when the field is left out and when it is null; an empty string is still an
  // argument.
  std::optional<std::string> argument;
  Syntax syntax = Syntax::standard;
};

/// Takes the request apart, or says in `problem` why it cannot be assembled.
std::optional<AssembleRequest> read_request(const JsonValue& body, std::string& problem) {
  using Kind = JsonValue::Kind;
  if (body.kind != Kind::object) {
    problem = "the body must be a JSON object";
    return std::nullopt;
  }
  // Names are checked before any value is read, so a misspelt optional field is reported and not
  // silently ignored.
  for (std::size_t i = 0; i < body.members.size(); ++i) {
    const std::string& name = body.members[i].name;
    if (name != "source" && name != "format" && name != "argument" && name != "syntax" &&
        name != "version") {
      problem = "unknown field \"" + name + "\"";
      return std::nullopt;
    }
    // Two readers of one request could take different copies of a field: none is taken.
    for (std::size_t j = 0; j < i; ++j) {
      // Earlier names are all known and distinct, so there are at most five of them: a sixth
      // member is always unknown or a repeat, and this pairwise search stays short however many
      // members the body has.
      if (body.members[j].name == name) {
        problem = "the field \"" + name + "\" is given twice";
        return std::nullopt;
      }
    }
  }
  AssembleRequest request;
  if (const JsonValue* version = body.find("version")) {
    // Compared by its text, not its value: a number spelled other than "1" is refused even if it
    // equals one. Leaving the field out is allowed.
    if (version->kind != Kind::number || version->text != std::to_string(api_version)) {
      problem = "\"version\" must be " + std::to_string(api_version);
      return std::nullopt;
    }
  }
  const JsonValue* source = body.find("source");
  // The null test comes first because the kind can be read only from a field that exists. An empty
  // source passes.
  if (source == nullptr || source->kind != Kind::string) {
    problem = source == nullptr ? "missing field \"source\"" : "\"source\" must be a string";
    return std::nullopt;
  }
  const JsonValue* format = body.find("format");
  if (format == nullptr || format->kind != Kind::string) {
    problem = format == nullptr ? "missing field \"format\"" : "\"format\" must be a string";
    return std::nullopt;
  }
  // An unknown format is refused here, before any assembling, and the message lists the valid
  // names straight from the table, so a new row appears in it by itself.
  if (!find_output_format(format->text)) {
    problem = "\"format\" must be one of ";
    for (const OutputFormat& row : output_formats) {
      // The first row is recognized by its name, so the separator comes out right as long as no
      // later row repeats that name.
      if (row.name != output_formats[0].name) problem += ", ";
      problem += row.name;
    }
    return std::nullopt;
  }
  const JsonValue* argument = body.find("argument");
  if (argument != nullptr && argument->kind != Kind::string && argument->kind != Kind::null) {
    problem = "\"argument\" must be a string or null";
    return std::nullopt;
  }
  // The page's source language, as -fsyntax= names it; the default syntax when it is left out.
  if (const JsonValue* syntax = body.find("syntax")) {
    if (syntax->kind != Kind::string || (syntax->text != "default" && syntax->text != "intel")) {
      problem = "\"syntax\" must be one of default, intel";
      return std::nullopt;
    }
    // "default" needs no step, as the request starts out with the standard syntax.
    if (syntax->text == "intel") request.syntax = Syntax::intel;
  }
  request.source = source->text;
  request.format = format->text;
  if (argument != nullptr && argument->kind == Kind::string) request.argument = argument->text;
  return request;
}

// Field names and meanings here are part of the versioned layout, so renaming or removing one
// calls for a new api_version. All text goes through append_json_string, which keeps quotes and
// line ends in a listing or message from breaking the JSON.
std::string result_json(const AssembleResult& result, std::string_view format) {
  std::string out = "{\"version\":";
  append_number(out, api_version);
  append_member(out, "exit_status");
  append_number(out, static_cast<unsigned long long>(result.exit_status));
  append_member(out, "completed");
  out += result.completed ? "true" : "false";
  append_member(out, "error_count");
  append_number(out, static_cast<unsigned long long>(result.error_count));
  append_member(out, "format");
  append_json_string(out, format);
  append_member(out, "bytes");
  append_number(out, result.byte_count);
  append_member(out, "ranges");
  append_array(out, result.ranges, [&out](const ByteRange& range) {
    out += "{\"start\":";
    append_number(out, range.start);
    out += ",\"length\":";
    append_number(out, range.length);
    out.push_back('}');
  });
  // Serves lines as well as columns. Negative positions become 0, because the cast alone would
  // write -1 as 18446744073709551615.
  const auto column = [&out](int value) {
    append_number(out, static_cast<unsigned long long>(std::max(value, 0)));
  };
  append_member(out, "diagnostics");
  append_array(out, result.records, [&](const DiagnosticRecord& record) {
    out += "{\"line\":";
    column(record.line);
    append_member(out, "column");
    column(record.column);
    append_member(out, "kind");
    append_json_string(out, severity_name(record.severity));
    append_member(out, "message");
    append_json_string(out, record.message);
    append_member(out, "hint");
    append_json_string(out, record.hint);
    append_member(out, "end_column");
    column(record.end_column);
    append_member(out, "fixes");
    // A fix is written with columns but no line, so the record's line is the only one a reader can
    // apply it to.
    append_array(out, record.fixes, [&](const DiagnosticFix& fix) {
      out += "{\"column\":";
      column(fix.column);
      append_member(out, "end_column");
      column(fix.end_column);
      append_member(out, "text");
      append_json_string(out, fix.text);
      out.push_back('}');
    });
    out.push_back('}');
  });
  append_member(out, "messages");
  append_json_string(out, result.diagnostics);
  append_member(out, "object");
  append_json_string(out, result.object);
  append_member(out, "listing");
  append_json_string(out, result.listing);
  out += "}\n";
  return out;
}

}  // namespace

// The views point at string literals and so never expire. Statuses not listed get "Error", which
// keeps the status line from lacking a phrase.
std::string_view reason_phrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 411:
      return "Length Required";
    case 413:
      return "Content Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    default:
      return "Error";
  }
}

// The status goes both into the response and into its body, so the two agree. The message is
// escaped, so it may quote text from the request, such as an unknown field's name.
HttpResponse error_response(int status, std::string_view code, std::string_view message) {
  HttpResponse response;
  response.status = status;
  response.body = "{\"version\":";
  append_number(response.body, api_version);
  response.body += ",\"error\":{\"status\":";
  append_number(response.body, static_cast<unsigned long long>(status));
  append_member(response.body, "code");
  append_json_string(response.body, code);
  append_member(response.body, "message");
  append_json_string(response.body, message);
  response.body += "}}\n";
  return response;
}

namespace {

// Shared by the head check and server_refusal, so a client sees the same 405 whichever of them
// refuses.
HttpResponse method_not_allowed() {
  return error_response(405, "method_not_allowed", "use POST with a JSON body");
}

HttpResponse length_required() {
  return error_response(411, "length_required", "the request must give its Content-Length");
}

}  // namespace

// The first failed check decides the answer: a GET without a content type gets 405, not 415.
// body_length is written only when the request is accepted.
std::optional<HttpResponse> check_request_head(std::string_view method,
                                               std::optional<std::string_view> content_type,
                                               std::optional<std::string_view> content_length,
                                               const WebLimits& limits, std::size_t& body_length) {
  if (method != "POST") return method_not_allowed();
  if (!content_type || !is_json_media_type(*content_type)) {
    return error_response(415, "unsupported_media_type",
                          "the body must be sent as Content-Type: application/json");
  }
  // An empty value must count as missing here, since all_of is true for an empty range and would
  // let it through as length 0.
  if (!content_length || content_length->empty()) return length_required();
  // Signs, blanks and lists are refused too: "+5", "5 " and "5,5" all get 400.
  const bool digits_only = std::all_of(content_length->begin(), content_length->end(),
                                       [](char c) { return c >= '0' && c <= '9'; });
  if (!digits_only) return error_response(400, "bad_length", "Content-Length is not a number");
  // Any length longer than the limit's own digits is over the limit; this also keeps the
  // arithmetic below from overflowing.
  const std::string limit_digits = std::to_string(limits.max_request_bytes);
  // Leading zeros would inflate the digit count: 000262144 must count as six digits. The loop
  // keeps the last digit, so "000" becomes "0".
  std::string_view digits = *content_length;
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  std::size_t length = 0;
  // With the default limit of 262144, six digits, 999999 is converted and refused by value, while
  // 1000000 is refused by its digit count alone and length stays 0.
  if (digits.size() <= limit_digits.size()) {
    for (const char c : digits) length = length * 10 + static_cast<std::size_t>(c - '0');
  }
  if (digits.size() > limit_digits.size() || length > limits.max_request_bytes) {
    return too_large_response(limits);
  }
  body_length = length;
  return std::nullopt;
}

// Puts the server's own refusals into the API's layout. Statuses without a case keep their number
// but share the code "bad_request": a 414 says "the server refused the request (414)".
HttpResponse server_refusal(int status, const WebLimits& limits) {
  switch (status) {
    case 404:
      return error_response(404, "not_found", "there is no such page");
    case 405:
      return method_not_allowed();
    case 411:
      return length_required();
    case 413:
      return too_large_response(limits);
    case 501:
      return error_response(501, "not_implemented", "the server does not know this method");
    default:
      return error_response(status, "bad_request",
                            "the server refused the request (" + std::to_string(status) + ")");
  }
}

HttpResponse too_large_response(const WebLimits& limits) {
  return error_response(
      413, "too_large",
      "the request body is larger than " + std::to_string(limits.max_request_bytes) + " bytes");
}

// Stages run in order and the first failure answers: text that does not parse is "malformed_json",
// a parsed body with wrong fields is "invalid_request", both with 400. The limits matter here only
// for the size of the answer.
HttpResponse answer_request(std::string_view body, const WebLimits& limits) {
  JsonError error;
  const std::optional<JsonValue> json = parse_json(body, error);
  if (!json) {
    return error_response(400, "malformed_json",
                          error.message + " at byte " + std::to_string(error.offset));
  }
  std::string problem;
  const std::optional<AssembleRequest> request = read_request(*json, problem);
  if (!request) return error_response(400, "invalid_request", problem);

  AssembleOptions options;
  options.format_name = request->format;
  options.format_argument = request->argument;
  options.syntax = request->syntax;
  // The page is where learners type: it shows every error, and the warnings beside them.
  options.warnings = WarningMode::on;
  options.keep_going = true;
  const AssembleResult result = assemble_in_memory(request->source, options);
  HttpResponse response;
  response.body = result_json(result, request->format);
  // Measured on the finished JSON, since escaping can make it much longer than the texts inside.
  // An oversized answer is replaced whole, because a truncated one would not parse; a body of
  // exactly the limit is sent.
  if (response.body.size() > limits.max_response_bytes) {
    return error_response(503, "output_too_large",
                          "the result is larger than the " +
                              std::to_string(limits.max_response_bytes) +
                              " bytes this server sends");
  }
  return response;
}

// A CGI program gives its status as a header field, which the web server turns into the real
// status line.
std::string cgi_response_text(const HttpResponse& response) {
  std::string text = "Status: ";
  append_number(text, static_cast<unsigned long long>(response.status));
  text.push_back(' ');
  text += reason_phrase(response.status);
  text += "\r\n";
  text += response_headers;
  // HTTP requires a 405 answer to name the allowed methods. Testing the status covers each place
  // that a 405 comes from.
  if (response.status == 405) text += "Allow: POST\r\n";
  text += "Content-Length: ";
  // Counts the body's bytes only, with its final newline but without the headers or the blank
  // line.
  append_number(text, response.body.size());
  text += "\r\n\r\n";
  text += response.body;
  return text;
}

}  // namespace tarvik::web
