// The CGI program behind the online assembler: reads one request from the environment and the
// standard input, answers it on the standard output, and ends. The web server starts it once
// per request, so the process itself is the bound of a run: CPU time, memory and wall time are
// limited here, and a run that reaches a limit answers 503 instead of its result.
//
// Settings, from the environment the server gives (the client cannot set these names):
//   TARVIK_WEB_MAX_REQUEST_BYTES   largest body accepted (262144)
//   TARVIK_WEB_MAX_RESPONSE_BYTES  largest answer sent (6291456)
//   TARVIK_WEB_CPU_MS              CPU time of one request, in milliseconds (2000)
//   TARVIK_WEB_MEMORY_MB           address space of the process, in MiB (256)
//   TARVIK_WEB_TIME_LIMIT_S        wall time of one request, reading the body included (10)
//   TARVIK_WEB_LOCK_FILE           the file whose locks are the handler places (none: no places)
//   TARVIK_WEB_HANDLERS            handlers that assemble at once (30)
//   TARVIK_WEB_HANDLERS_PER_CLIENT of those, for one client address (8)
//   TARVIK_WEB_QUEUE_MS            longest wait for a handler place, in milliseconds (3000)
//
// Before it reads the body the process gives up every means to change the system (see
// confinement.h); the lock file and the watch on the client's connection are opened before
// that. A client that goes away ends the process within a tenth of a second.

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "web/api.h"
#include "web/client_watch.h"
#include "web/confinement.h"
#include "web/handler_places.h"

namespace {

using tarvik::web::HandlerPlaces;
using tarvik::web::HttpResponse;
using tarvik::web::WebLimits;

std::optional<std::string_view> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

/// A positive whole number from the environment, or `fallback` when it is absent or not one.
unsigned long setting(const char* name, unsigned long fallback) {
  const std::optional<std::string_view> text = environment(name);
  if (!text || text->empty() || text->size() > 12) return fallback;
  unsigned long value = 0;
  for (const char c : *text) {
    if (c < '0' || c > '9') return fallback;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  return value == 0 ? fallback : value;
}

/// Writes all of `text` to the standard output; only async-signal-safe calls.
void write_out(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(STDOUT_FILENO, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

/// Answers 503 with a fixed body and ends the process. Called from signal handlers and the
/// allocation-failure handler, so it allocates nothing.
[[noreturn]] void refuse_over_limit(std::string_view body) {
  write_out("Status: 503 Service Unavailable\r\n");
  write_out(tarvik::web::response_headers);
  // The length, so that the server need not send the answer in chunks.
  char digits[24];
  std::size_t at = sizeof digits;
  for (std::size_t n = body.size(); at == sizeof digits || n > 0; n /= 10) {
    digits[--at] = static_cast<char>('0' + n % 10);
  }
  write_out("Content-Length: ");
  write_out(std::string_view(digits + at, sizeof digits - at));
  write_out("\r\n\r\n");
  write_out(body);
  _exit(0);
}

// The answers over a limit are fixed text, since they are written where nothing may be
// allocated; they carry the API's version by hand.
static_assert(tarvik::web::api_version == 1, "update the version in the fixed 503 answers");

void cpu_limit_reached(int) {
  refuse_over_limit(
      "{\"version\":1,\"error\":{\"status\":503,\"code\":\"cpu_limit\","
      "\"message\":\"the run used more CPU time than this server allows\"}}\n");
}

void time_limit_reached(int) {
  refuse_over_limit(
      "{\"version\":1,\"error\":{\"status\":503,\"code\":\"time_limit\","
      "\"message\":\"the request took longer than this server allows\"}}\n");
}

void no_place_in_time(int) {
  refuse_over_limit(
      "{\"version\":1,\"error\":{\"status\":503,\"code\":\"busy\","
      "\"message\":\"the server is assembling as many programs as it can; try again\"}}\n");
}

void end_quietly(int) {
  _exit(0);
}

void memory_limit_reached() {
  refuse_over_limit(
      "{\"version\":1,\"error\":{\"status\":503,\"code\":\"memory_limit\","
      "\"message\":\"the run needed more memory than this server allows\"}}\n");
}

void on_signal(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

using Clock = std::chrono::steady_clock;

/// Sets the real-time timer to go off `ms` milliseconds from now (at least one).
void set_timer(long long ms) {
  if (ms < 1) ms = 1;
  itimerval timer{};
  timer.it_value.tv_sec = static_cast<time_t>(ms / 1000);
  timer.it_value.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
  setitimer(ITIMER_REAL, &timer, nullptr);
}

/// The wall-time bound of the request: when it ends, and the milliseconds left.
struct WallTime {
  Clock::time_point end;
  long long left() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  }
};

/// Sets the bounds of this request's run.
WallTime limit_resources() {
  const unsigned long cpu_ms = setting("TARVIK_WEB_CPU_MS", 2000);
  const unsigned long memory_mb = setting("TARVIK_WEB_MEMORY_MB", 256);
  const unsigned long wall_seconds = setting("TARVIK_WEB_TIME_LIMIT_S", 10);
  const WallTime wall{Clock::now() + std::chrono::seconds(wall_seconds)};

  std::set_new_handler(memory_limit_reached);
  on_signal(SIGPROF, cpu_limit_reached);
  on_signal(SIGXCPU, cpu_limit_reached);
  on_signal(SIGALRM, time_limit_reached);
  on_signal(SIGPIPE, SIG_IGN);

  // The profiling timer counts this process's CPU time to the millisecond; the kernel's CPU
  // limit stands behind it (SIGXCPU at the next whole second, SIGKILL one second later).
  itimerval timer{};
  timer.it_value.tv_sec = static_cast<time_t>(cpu_ms / 1000);
  timer.it_value.tv_usec = static_cast<suseconds_t>((cpu_ms % 1000) * 1000);
  setitimer(ITIMER_PROF, &timer, nullptr);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto used_seconds = static_cast<rlim_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec);
  const rlimit cpu{used_seconds + cpu_ms / 1000 + 1, used_seconds + cpu_ms / 1000 + 2};
  setrlimit(RLIMIT_CPU, &cpu);
  set_timer(wall.left());

  // A run that ends on a signal leaves no core file behind.
  const rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
#ifndef TARVIK_WEB_SANITIZED
  // The sanitizers reserve terabytes of address space for their shadow memory, so the
  // memory bound is left out of sanitized builds.
  const rlim_t bytes = static_cast<rlim_t>(memory_mb) * 1024 * 1024;
  const rlimit memory{bytes, bytes};
  setrlimit(RLIMIT_AS, &memory);
#else
  (void)memory_mb;
#endif
  return wall;
}

/// Reads exactly `length` bytes of body; fewer means the client went away or lied.
std::optional<std::string> read_body(std::size_t length) {
  std::string body(length, '\0');
  std::size_t got = 0;
  while (got < length) {
    const ssize_t n = read(STDIN_FILENO, body.data() + got, length - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    got += static_cast<std::size_t>(n);
  }
  return body;
}

/// Takes this request's places among the handlers: its client's at once, a handler place
/// at once or after waiting in turn, for at most TARVIK_WEB_QUEUE_MS and the request's wall
/// time. Returns the refusal when there is none.
std::optional<HttpResponse> take_places(std::optional<HandlerPlaces>& places, int lock_fd,
                                        const WallTime& wall) {
  if (!environment("TARVIK_WEB_LOCK_FILE")) return std::nullopt;
  if (lock_fd < 0) {
    return tarvik::web::error_response(500, "server_error",
                                       "the server's handler places are not set up");
  }
  places.emplace(lock_fd);
  const unsigned long per_client = setting("TARVIK_WEB_HANDLERS_PER_CLIENT", 8);
  if (!places->take_client_place(environment("REMOTE_ADDR").value_or(""), per_client)) {
    return tarvik::web::error_response(
        429, "too_many_requests",
        "this address has " + std::to_string(per_client) + " requests running already");
  }
  const unsigned long handlers = setting("TARVIK_WEB_HANDLERS", 30);
  if (places->try_handler_place(handlers)) return std::nullopt;
  const auto queue_ms = static_cast<long long>(setting("TARVIK_WEB_QUEUE_MS", 3000));
  on_signal(SIGALRM, no_place_in_time);
  set_timer(std::min(queue_ms, wall.left()));
  places->wait_for_handler_place(handlers);
  on_signal(SIGALRM, time_limit_reached);
  set_timer(wall.left());
  return std::nullopt;
}

HttpResponse answer(const WebLimits& limits, int lock_fd, const WallTime& wall) {
  // The server sends its own errors here (server.error-handler) with the status it found, a
  // body over its size limit for one; the body is then never read.
  const std::optional<std::string_view> redirected = environment("REDIRECT_STATUS");
  if (redirected && *redirected != "200") {
    // The status the server found is passed on as it is, when it is an error status.
    const unsigned long status = redirected->size() == 3 ? setting("REDIRECT_STATUS", 400) : 400;
    return tarvik::web::server_refusal(
        status >= 400 && status <= 599 ? static_cast<int>(status) : 400, limits);
  }
  std::size_t length = 0;
  if (std::optional<HttpResponse> refused = tarvik::web::check_request_head(
          environment("REQUEST_METHOD").value_or(""), environment("CONTENT_TYPE"),
          environment("CONTENT_LENGTH"), limits, length)) {
    return *refused;
  }
  const std::optional<std::string> body = read_body(length);
  if (!body) {
    return tarvik::web::error_response(400, "incomplete_body",
                                       "the body ended before its Content-Length");
  }
  std::optional<HandlerPlaces> places;
  if (std::optional<HttpResponse> refused = take_places(places, lock_fd, wall)) return *refused;
  HttpResponse response = tarvik::web::answer_request(*body, limits);
  // The answer is made: a client that is slow to read it must not keep others waiting.
  if (places) places->release_handler_place();
  return response;
}

}  // namespace

int main() {
  const WallTime wall = limit_resources();
  int lock_fd = -1;
  if (const std::optional<std::string_view> lock_file = environment("TARVIK_WEB_LOCK_FILE")) {
    lock_fd = open(std::string(*lock_file).c_str(), O_RDWR | O_CLOEXEC);
  }
  std::optional<tarvik::web::ClientWatch> watch = tarvik::web::ClientWatch::open(
      environment("SERVER_ADDR").value_or(""), environment("SERVER_PORT").value_or(""),
      environment("REMOTE_ADDR").value_or(""), environment("REMOTE_PORT").value_or(""));
  tarvik::web::confine_process();
  if (watch) {
    std::thread([watch = std::move(*watch)] {
      const timespec pause{0, 100000000};
      while (!watch.client_gone()) nanosleep(&pause, nullptr);
      _exit(0);
    }).detach();
  }
  WebLimits limits;
  limits.max_request_bytes = setting("TARVIK_WEB_MAX_REQUEST_BYTES", limits.max_request_bytes);
  limits.max_response_bytes = setting("TARVIK_WEB_MAX_RESPONSE_BYTES", limits.max_response_bytes);
  const std::string text = tarvik::web::cgi_response_text(answer(limits, lock_fd, wall));
  // A client may take its time to read the answer: while the handler waits on it, it holds
  // the answer's text and no more of the memory the run needed.
  malloc_trim(0);
  // Once the answer is complete, a limit reached while it is written must not mix a second
  // answer into it: the CPU limits wait, and a reader that stalls past the wall time only ends
  // the process.
  sigset_t cpu_signals;
  sigemptyset(&cpu_signals);
  sigaddset(&cpu_signals, SIGPROF);
  sigaddset(&cpu_signals, SIGXCPU);
  sigprocmask(SIG_BLOCK, &cpu_signals, nullptr);
  on_signal(SIGALRM, end_quietly);
  write_out(text);
  return 0;
}
