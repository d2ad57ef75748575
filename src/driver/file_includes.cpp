#include "driver/file_includes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "driver/descriptor.h"

namespace tarvik {

std::string FileIncludes::read(const std::string& path, SourceFile& file) const {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer before fstat could refuse it.
  const Descriptor source(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (source.fd() < 0) return "Cannot open include file: " + path;
  struct stat info {};
  if (fstat(source.fd(), &info) != 0) return "Cannot open include file: " + path;
  if (!S_ISREG(info.st_mode)) return "Include file is not a regular file: " + path;
  file.identity = {static_cast<std::uint64_t>(info.st_dev),
                   static_cast<std::uint64_t>(info.st_ino)};

  // The size is where reading starts; a file that grows meanwhile is read to its end.
  std::string text;
  text.resize(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 4096);
  std::size_t length = 0;
  for (;;) {
    if (length == text.size()) text.resize(text.size() * 2);
    const ssize_t got = ::read(source.fd(), text.data() + length, text.size() - length);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return "Cannot read include file: " + path;
    }
    length += static_cast<std::size_t>(got);
  }
  text.resize(length);
  file.text = std::move(text);
  return {};
}

}  // namespace tarvik
