#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::web {

/// The version of the request and response layout; it changes only when a field changes
/// meaning or goes away, not when one is added.
inline constexpr int api_version = 1;

/// What one request may take and give; the CGI program reads them from its environment.
struct WebLimits {
  std::size_t max_request_bytes = std::size_t{256} * 1024;
  /// Above the largest answer that a source within the request limit gets (4.3 MB: a
  /// warning for each of 64 KiB of bytes, in the byte format), so that it refuses a fault
  /// rather than a source.
  std::size_t max_response_bytes = std::size_t{6} * 1024 * 1024;
};

/// A JSON answer and its HTTP status.
struct HttpResponse {
  int status = 200;
  std::string body;
};

/// The header lines that every answer carries besides its status, each ended by CR LF.
inline constexpr std::string_view response_headers =
    "Content-Type: application/json\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "Content-Security-Policy: default-src 'none'; frame-ancestors 'none'; base-uri 'none'; "
    "form-action 'none'\r\n"
    "Referrer-Policy: no-referrer\r\n"
    "Cache-Control: no-store\r\n";

/// The reason phrase of the statuses the handler answers with.
std::string_view reason_phrase(int status);

/// The error answer: {"version":1,"error":{"status":S,"code":C,"message":M}}.
HttpResponse error_response(int status, std::string_view code, std::string_view message);
/// The 413 answer to a body over the limit, from the handler or from the server.
HttpResponse too_large_response(const WebLimits& limits);

/// The answer to an error that the server found in a request before the handler ran (it
/// passes them all to the handler): the status as it is, with the API's code for it.
HttpResponse server_refusal(int status, const WebLimits& limits);

/// Checks what comes before the body: the method, the content type and the length. Returns
/// the answer when the request is refused; otherwise nothing, with the body's length in
/// `body_length`, and the body may be read.
std::optional<HttpResponse> check_request_head(std::string_view method,
                                               std::optional<std::string_view> content_type,
                                               std::optional<std::string_view> content_length,
                                               const WebLimits& limits, std::size_t& body_length);

/// Answers one request body {"source", "format", "argument", "syntax"}: refuses it with 400, or
/// assembles the source in memory and answers with the run's outcome.
HttpResponse answer_request(std::string_view body, const WebLimits& limits);

/// The response as a CGI program writes it: "Status:", the header lines, a blank line, the
/// body.
std::string cgi_response_text(const HttpResponse& response);

}  // namespace tarvik::web
