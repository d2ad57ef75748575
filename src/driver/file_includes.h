#pragma once

#include <string>

#include "scan/source_files.h"

namespace tarvik {

/// .include from the file system: a regular file only, read whole. A directory, a FIFO or a
/// device (such as /dev/zero) is refused before anything is read from it. A name that no file
/// has finds the one file beside it whose name differs only in letter case.
class FileIncludes : public IncludeResolver {
 public:
  std::string read(const std::string& path, SourceFile& file) const override;
};

}  // namespace tarvik
