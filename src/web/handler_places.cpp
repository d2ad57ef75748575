#include "web/handler_places.h"

#include <fcntl.h>
#include <time.h>

#include <cerrno>
#include <cstdint>

namespace tarvik::web {
namespace {

/// FNV-1a: spreads addresses that differ in one digit over distant groups.
std::uint32_t address_hash(std::string_view address) {
  std::uint32_t hash = 2166136261u;
  for (const char c : address) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace

bool HandlerPlaces::lock(long long offset, bool wait) {
  struct flock region {};
  region.l_type = F_WRLCK;
  region.l_whence = SEEK_SET;
  region.l_start = static_cast<off_t>(offset);
  region.l_len = 1;
  // Locks of the open file, not of the process: two handlers always exclude each other.
  while (fcntl(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &region) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

void HandlerPlaces::unlock(long long offset) {
  struct flock region {};
  region.l_type = F_UNLCK;
  region.l_whence = SEEK_SET;
  region.l_start = static_cast<off_t>(offset);
  region.l_len = 1;
  fcntl(fd_, F_OFD_SETLK, &region);
}

bool HandlerPlaces::take_client_place(std::string_view address, std::size_t per_client) {
  const auto group = static_cast<long long>(address_hash(address) % client_groups);
  const long long first = client_base + group * static_cast<long long>(per_client);
  for (std::size_t i = 0; i < per_client; ++i) {
    if (lock(first + static_cast<long long>(i), false)) {
      client_place_ = first + static_cast<long long>(i);
      return true;
    }
  }
  return false;
}

bool HandlerPlaces::try_handler_place(std::size_t handlers) {
  for (std::size_t i = 0; i < handlers; ++i) {
    if (lock(1 + static_cast<long long>(i), false)) {
      handler_place_ = 1 + static_cast<long long>(i);
      return true;
    }
  }
  return false;
}

void HandlerPlaces::wait_for_handler_place(std::size_t handlers) {
  // The others wait in the kernel for the turn; the one that has it looks every millisecond.
  lock(0, true);
  const timespec pause{0, 1000000};
  while (!try_handler_place(handlers)) nanosleep(&pause, nullptr);
  unlock(0);
}

void HandlerPlaces::release_handler_place() {
  if (handler_place_ >= 0) unlock(handler_place_);
  handler_place_ = -1;
}

}  // namespace tarvik::web
