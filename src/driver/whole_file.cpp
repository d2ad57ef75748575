/*
 * Reads a descriptor into one growing buffer and hands it over only at the end, so a failed read
 * leaves `file` as it was.
 */
#include "driver/whole_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tarvik {

bool read_whole_file(int fd, std::size_t size_hint, FileBytes& file) {
  std::size_t capacity = size_hint > 0 ? size_hint + 1 : std::size_t{1} << 16;
  std::unique_ptr<char[]> bytes = std::make_unique_for_overwrite<char[]>(capacity);
  std::size_t length = 0;
  for (;;) {
    // Growing first keeps the count passed to read above zero; a read of no bytes returns 0 and
    // would pass for the end.
    if (length == capacity) {
      std::unique_ptr<char[]> larger = std::make_unique_for_overwrite<char[]>(capacity * 2);
      std::copy_n(bytes.get(), length, larger.get());
      bytes = std::move(larger);
      capacity *= 2;
    }
    const ssize_t got = read(fd, bytes.get() + length, capacity - length);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    length += static_cast<std::size_t>(got);
  }
  file.bytes = std::move(bytes);
  file.size = length;
  return true;
}

}  // namespace tarvik
