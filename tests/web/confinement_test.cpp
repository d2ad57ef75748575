// The handler's confinement, applied in a child process (it cannot be undone): nothing in a
// directory the user may write can be created, written, renamed or removed afterwards, while
// what was open before stays usable.

#include "web/confinement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

/// Runs `attempt` in a child after confine_process() and returns the child's exit status:
/// the number of changes that went through, or 100 + the confinement when none did.
template <typename Attempt>
int confined(Attempt attempt) {
  const pid_t pid = fork();
  if (pid == 0) {
    const tarvik::web::Confinement how = tarvik::web::confine_process();
    _exit(attempt(how));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Confinement, NothingCanBeChangedAfterwards) {
  std::string pattern = (fs::temp_directory_path() / "tarvik-confine-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const std::string existing = (dir / "existing").string();
  const std::string open_before = (dir / "open-before").string();
  {
    const int fd = creat(existing.c_str(), 0600);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  const int kept = open(open_before.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(kept, 0);

  const int status = confined([&](tarvik::web::Confinement how) {
    int changed = 0;
    // What was open before stays usable: the answer goes out on such a descriptor.
    if (write(kept, "x", 1) != 1) return 99;
    const auto went_through = [&](bool done) { changed += done ? 1 : 0; };
    went_through(open((dir / "new").c_str(), O_CREAT | O_WRONLY, 0600) >= 0);
    went_through(open(existing.c_str(), O_WRONLY | O_APPEND) >= 0);
    went_through(open(existing.c_str(), O_RDONLY | O_TRUNC) >= 0 && fs::file_size(existing) == 0);
    if (how == tarvik::web::Confinement::kernel_rules) {
      went_through(truncate(existing.c_str(), 0) == 0);
      went_through(mkdir((dir / "sub").c_str(), 0700) == 0);
      went_through(rename(existing.c_str(), (dir / "renamed").c_str()) == 0);
      went_through(unlink(existing.c_str()) == 0);
      went_through(symlink("existing", (dir / "link").c_str()) == 0);
      went_through(mkfifo((dir / "fifo").c_str(), 0600) == 0);
    }
    return changed == 0 ? 100 + static_cast<int>(how) : changed;
  });
  close(kept);
  EXPECT_EQ(fs::file_size(open_before), 1u);
  EXPECT_TRUE(fs::exists(existing));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
  fs::remove_all(dir);
  ASSERT_GE(status, 100) << status << " changes went through";
  if (status != 100) {
    GTEST_SKIP() << "this kernel has no file system rules: only opening a file is refused";
  }
}

TEST(Confinement, NoTcpConnection) {
  // A listening socket made before: after the confinement no connection to it is made.
  const int server = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(server, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(server, 1), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const int status = confined([&](tarvik::web::Confinement) {
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    if (client < 0) return 100;
    return connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 1 : 100;
  });
  close(server);
  EXPECT_EQ(status, 100);
}

}  // namespace
