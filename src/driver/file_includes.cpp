#include "driver/file_includes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>

#include "driver/descriptor.h"
#include "driver/whole_file.h"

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
  FileBytes bytes;
  if (!read_whole_file(source.fd(), info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0,
                       bytes)) {
    return "Cannot read include file: " + path;
  }
  file.text.assign(bytes.text());
  return {};
}

}  // namespace tarvik
