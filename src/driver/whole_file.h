#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace tarvik {

/// The bytes of a file, read once and whole.
struct FileBytes {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  std::string_view text() const { return {bytes.get(), size}; }
};

/// Reads `fd` to its end into memory that is not cleared first. `size_hint` is the size that
/// fstat gave (0 when it gave none, as for a pipe): room for it and a byte more is made at
/// once, so that the read after the last byte finds the end; otherwise reading starts with a
/// block and doubles it as it fills. False on a read error; an interrupted read is retried.
bool read_whole_file(int fd, std::size_t size_hint, FileBytes& file);

}  // namespace tarvik
