#pragma once

#include <cstddef>
#include <string_view>

namespace tarvik::web {

/// This handler's share of what the server runs at once. The places are one-byte locks in
/// one file that the server's configuration makes: a place is held while its byte is locked,
/// and the kernel gives it back when the process ends, however it ends. The file's content
/// is never read or written.
///   byte 0                 the turn to wait for a handler place
///   bytes 1 .. handlers    the handler places
///   from client_base       per_client places for each of 65,536 groups of client addresses
class HandlerPlaces {
 public:
  /// Over `lock_fd`, a descriptor of the lock file open for reading and writing.
  explicit HandlerPlaces(int lock_fd) : fd_(lock_fd) {}

  /// Takes one of the `per_client` places of the group that `address` falls in, at once or
  /// not at all. Addresses share a group only by their hash.
  bool take_client_place(std::string_view address, std::size_t per_client);
  /// Takes one of the `handlers` places if one is free now.
  bool try_handler_place(std::size_t handlers);
  /// Waits for a handler place, in turn behind those that wait already: only the first in
  /// line looks for a free place. Returns when it has one; the caller's timer ends a wait
  /// that lasts too long.
  void wait_for_handler_place(std::size_t handlers);
  /// Gives back the handler place; the client's place is held until the process ends, so
  /// that a client that does not read its answers holds no more of them than its places.
  void release_handler_place();

  static constexpr long long client_base = 1ll << 24;
  static constexpr std::size_t client_groups = 65536;

 private:
  bool lock(long long offset, bool wait);
  void unlock(long long offset);

  int fd_;
  long long client_place_ = -1;
  long long handler_place_ = -1;
};

}  // namespace tarvik::web
