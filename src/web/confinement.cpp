#include "web/confinement.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace tarvik::web {
namespace {

// The kernel's rule-set interface, written here by its stable numbers: the system headers
// may be older than the kernel and lack the later fields.
struct RuleSetAttributes {
  std::uint64_t handled_access_fs = 0;
  std::uint64_t handled_access_net = 0;  // From version 4.
  std::uint64_t scoped = 0;              // From version 6.
};
constexpr unsigned ruleset_version_query = 1u << 0;
constexpr std::uint64_t fs_write_file = 1u << 1;
// Removing directories and files, making every kind of node, linking into another directory.
constexpr std::uint64_t fs_remove_make_refer = ((1u << 14) - 1) & ~((1u << 4) - 1);
constexpr std::uint64_t fs_truncate = 1u << 14;          // From version 3.
constexpr std::uint64_t net_bind_connect_tcp = 0x3;      // From version 4.
constexpr std::uint64_t scope_unix_socket_signal = 0x3;  // From version 6.

/// A rule set that handles every right that changes the file system (and, where the kernel
/// knows them, TCP, abstract sockets and signals to other processes) and grants none of
/// them anywhere, applied to this process. False when the kernel has no such rules.
bool apply_kernel_rules() {
  const long version =
      syscall(SYS_landlock_create_ruleset, nullptr, std::size_t{0}, ruleset_version_query);
  if (version < 1) return false;
  RuleSetAttributes attributes;
  attributes.handled_access_fs = fs_write_file | fs_remove_make_refer;
  if (version < 2) attributes.handled_access_fs &= ~(std::uint64_t{1} << 13);
  if (version >= 3) attributes.handled_access_fs |= fs_truncate;
  if (version >= 4) attributes.handled_access_net = net_bind_connect_tcp;
  if (version >= 6) attributes.scoped = scope_unix_socket_signal;
  // An older kernel accepts the larger record as long as the fields it does not know are 0.
  const long ruleset = syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0u);
  if (ruleset < 0) return false;
  const bool applied = syscall(SYS_landlock_restrict_self, ruleset, 0u) == 0;
  close(static_cast<int>(ruleset));
  return applied;
}

}  // namespace

Confinement confine_process() {
  // Needed before a process without privileges may restrict itself; it also keeps a
  // set-user-ID program from giving back what is taken here.
  prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
  if (apply_kernel_rules()) return Confinement::kernel_rules;
#ifndef TARVIK_WEB_SANITIZED
  // No new descriptor at all: no file opened for writing, and none for reading either, which
  // the handler does not need. The sanitizers open files of their own when they report.
  const rlimit no_new_files{0, 0};
  setrlimit(RLIMIT_NOFILE, &no_new_files);
#endif
  return Confinement::limits_only;
}

}  // namespace tarvik::web
