#include "driver/file_includes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

#include "driver/descriptor.h"
#include "driver/whole_file.h"
#include "scan/name_hash.h"

namespace tarvik {

namespace {

/// The name in `path`'s directory that differs from its file name only in letter case, for
/// sources written where names ignore case; `path` itself when there is none, or several.
std::string name_ignoring_case(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string_view wanted =
      std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return path;
  std::string found;
  int matches = 0;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name.size() == wanted.size() && same_name_nocase(name, wanted)) {
      found = std::string(name);
      ++matches;
    }
  }
  closedir(listing);
  if (matches != 1) return path;
  return slash == std::string::npos ? found : path.substr(0, slash + 1) + found;
}

}  // namespace

std::string FileIncludes::read(const std::string& path, SourceFile& file) const {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer before fstat could refuse it.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0 && errno == ENOENT) {
    const std::string other = name_ignoring_case(path);
    if (other != path) fd = open(other.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  }
  const Descriptor source(fd);
  if (source.fd() < 0) return "Cannot open include file: " + path;
  struct stat info {};
  if (fstat(source.fd(), &info) != 0) return "Cannot open include file: " + path;
  if (!S_ISREG(info.st_mode)) return "Include file is not a regular file: " + path;
  file.identity = {static_cast<std::uint64_t>(info.st_dev),
                   static_cast<std::uint64_t>(info.st_ino)};

  // The size is where reading starts; a file that grows meanwhile is read to its end.
  FileBytes bytes;
  if (!read_whole_file(source.fd(), info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0,
                       bytes)) {
    return "Cannot read include file: " + path;
  }
  file.text.assign(bytes.text());
  return {};
}

}  // namespace tarvik
