// Fuzz target: the web handler's JSON reader and its request handling, on arbitrary bytes.
//
// The reader either refuses the text or gives a value that, written out again and read back,
// is the same value; the written text is always one that it accepts. The same bytes, as a
// request body, always get an answer that is itself strict JSON with the API's version and,
// when refused, the error's status.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "web/api.h"
#include "web/json.h"

namespace {

using tarvik::web::JsonValue;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

void require(bool holds, const char* what) {
  if (!holds) fail(what);
}

/// Writes `value` as JSON text; numbers as they were written.
void write_value(std::string& out, const JsonValue& value) {
  switch (value.kind) {
    case JsonValue::Kind::null:
      out += "null";
      return;
    case JsonValue::Kind::boolean:
      out += value.boolean ? "true" : "false";
      return;
    case JsonValue::Kind::number:
      out += value.text;
      return;
    case JsonValue::Kind::string:
      tarvik::web::append_json_string(out, value.text);
      return;
    case JsonValue::Kind::array:
      out.push_back('[');
      for (std::size_t i = 0; i < value.items.size(); ++i) {
        if (i > 0) out.push_back(',');
        write_value(out, value.items[i]);
      }
      out.push_back(']');
      return;
    case JsonValue::Kind::object:
      out.push_back('{');
      for (std::size_t i = 0; i < value.members.size(); ++i) {
        if (i > 0) out.push_back(',');
        tarvik::web::append_json_string(out, value.members[i].name);
        out.push_back(':');
        write_value(out, value.members[i].value);
      }
      out.push_back('}');
      return;
  }
}

bool same(const JsonValue& a, const JsonValue& b) {
  if (a.kind != b.kind || a.boolean != b.boolean || a.text != b.text ||
      a.items.size() != b.items.size() || a.members.size() != b.members.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.items.size(); ++i) {
    if (!same(a.items[i], b.items[i])) return false;
  }
  for (std::size_t i = 0; i < a.members.size(); ++i) {
    if (a.members[i].name != b.members[i].name || !same(a.members[i].value, b.members[i].value)) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  tarvik::web::JsonError error;
  const std::optional<JsonValue> value = tarvik::web::parse_json(text, error);
  if (value) {
    std::string written;
    write_value(written, *value);
    tarvik::web::JsonError again_error;
    const std::optional<JsonValue> again = tarvik::web::parse_json(written, again_error);
    require(again.has_value(), "the reader refuses what the writer wrote");
    require(same(*value, *again), "a value read, written and read again differs");
  } else {
    require(error.offset <= size, "an error offset past the text");
    require(!error.message.empty(), "an error without a message");
  }

  // The same bytes as a request body, with a small answer limit so that a long run of the
  // assembler is cut short.
  tarvik::web::WebLimits limits;
  limits.max_response_bytes = 1 << 16;
  const tarvik::web::HttpResponse response = tarvik::web::answer_request(text, limits);
  tarvik::web::JsonError answer_error;
  const std::optional<JsonValue> answer = tarvik::web::parse_json(response.body, answer_error);
  require(answer.has_value(), "an answer that is not strict JSON");
  const JsonValue* version = answer->find("version");
  require(version != nullptr && version->text == std::to_string(tarvik::web::api_version),
          "an answer without the API's version");
  if (response.status != 200) {
    const JsonValue* refusal = answer->find("error");
    require(refusal != nullptr, "a refusal without its error");
    const JsonValue* status = refusal->find("status");
    require(status != nullptr && status->text == std::to_string(response.status),
            "a refusal whose status differs from the answer's");
  }
  return 0;
}
