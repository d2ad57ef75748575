#pragma once

// Defined in AddressSanitizer builds, whose runtime needs address space and files of its own,
// so the handler leaves those limits out there.
#if defined(__SANITIZE_ADDRESS__)
#define TARVIK_WEB_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVIK_WEB_SANITIZED 1
#endif
#endif

namespace tarvik::web {

/// How far confine_process() could take away the handler's access.
enum class Confinement : unsigned char {
  /// The kernel refuses every change to the file system and every TCP bind or connect.
  kernel_rules,
  /// No kernel rules (an older kernel): outside sanitizer builds no file can be opened, but
  /// a directory entry can still be made or removed where the user may.
  limits_only,
};

/// Takes from this process, for good, the means to change anything outside it: no file or
/// directory can be created, written, truncated, renamed or removed anywhere, no TCP port
/// bound or connected, and no privilege gained by running another program. What is open
/// already (the standard streams, the lock file) stays usable.
Confinement confine_process();

}  // namespace tarvik::web
