#pragma once

// Running another program from a test: an argument vector (never a shell string), a working
// directory, captured output and a time limit.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tarvik::test {

struct ProcessResult {
  int status = -1;  ///< Exit status, or -1 when the process did not exit normally.
  int signal = 0;   ///< The signal that ended the process, 0 when it exited.
  bool timed_out = false;
  std::string out;
  std::string err;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

/// How run_process starts a program.
struct ProcessOptions {
  std::filesystem::path dir{};  ///< The working directory.
  /// Where the captured streams are kept (.stdin, .stdout, .stderr); `dir` when empty. A test
  /// that checks every file the program leaves keeps them elsewhere.
  std::filesystem::path capture{};
  std::string input{};  ///< The standard input.
  /// A file that takes the standard output in place of the capture; `out` stays empty.
  std::filesystem::path stdout_path{};
  /// The whole environment, when given; otherwise the test's own.
  std::optional<std::vector<std::string>> environment{};
  int closed_stream = -1;  ///< A standard stream that the program starts without, or -1.
  std::chrono::seconds time_limit{60};
};

/// Runs argv (argv[0] a full path) as `options` say, and kills it when it outlives the time
/// limit.
inline ProcessResult run_process(const std::vector<std::string>& argv,
                                 const ProcessOptions& options) {
  const std::filesystem::path capture = options.capture.empty() ? options.dir : options.capture;
  const std::string in_path = (capture / ".stdin").string();
  const std::string out_path =
      options.stdout_path.empty() ? (capture / ".stdout").string() : options.stdout_path.string();
  const std::string err_path = (capture / ".stderr").string();
  const std::string dir_path = options.dir.string();
  write_file(in_path, options.input);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  if (options.environment) {
    for (const std::string& entry : *options.environment) {
      env.push_back(const_cast<char*>(entry.c_str()));
    }
    env.push_back(nullptr);
  }

  ProcessResult result;
  const pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    const int in = open(in_path.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (chdir(dir_path.c_str()) != 0 || in < 0 || out < 0 || err < 0) _exit(126);
    if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    for (const int fd : {in, out, err}) {
      if (fd > 2) close(fd);
    }
    if (options.closed_stream >= 0) close(options.closed_stream);
    if (options.environment) {
      execve(args[0], args.data(), env.data());
    } else {
      execv(args[0], args.data());
    }
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + options.time_limit;
  int wait_status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &wait_status, WNOHANG);
    if (done == pid) break;
    if (done < 0) return result;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &wait_status, 0);
      result.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!result.timed_out && WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  if (!result.timed_out && WIFSIGNALED(wait_status)) result.signal = WTERMSIG(wait_status);
  if (options.stdout_path.empty()) result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

/// Runs argv in `dir` with `input` as its standard input; the captured streams are kept in dot
/// files in `dir`.
inline ProcessResult run_process(const std::vector<std::string>& argv,
                                 const std::filesystem::path& dir, const std::string& input = {},
                                 std::chrono::seconds time_limit = std::chrono::seconds{60}) {
  return run_process(argv, ProcessOptions{.dir = dir, .input = input, .time_limit = time_limit});
}

/// The full path of an executable found on PATH.
inline std::optional<std::filesystem::path> find_on_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path == nullptr ? "" : path;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string dir(rest.substr(0, colon));
    const std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : dir) / name;
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

/// Whether a missing external tool fails the test (TARVIK_REQUIRE_TOOLS=1, as CI sets it)
/// instead of skipping it.
inline bool tools_required() {
  const char* value = std::getenv("TARVIK_REQUIRE_TOOLS");
  return value != nullptr && std::string_view(value) == "1";
}

}  // namespace tarvik::test
