#pragma once

#include <optional>
#include <string_view>

namespace tarvik::web {

/// Whether the client of this request is still connected. A CGI program has no hold of the
/// client's socket, and lighttpd notices a client that left only when it next writes to it:
/// this asks the kernel's socket table about the connection that the CGI variables name
/// (server address and port, client address and port).
class ClientWatch {
 public:
  /// Over a socket to the kernel's table, made now (before the process is confined); none
  /// when the addresses are not ones or the kernel gives no such socket.
  static std::optional<ClientWatch> open(std::string_view server_address,
                                         std::string_view server_port,
                                         std::string_view client_address,
                                         std::string_view client_port);
  /// True once the connection is gone or the client has closed its side of it.
  bool client_gone() const;

  ClientWatch(ClientWatch&& other) noexcept;
  ClientWatch& operator=(ClientWatch&&) = delete;
  ClientWatch(const ClientWatch&) = delete;
  ClientWatch& operator=(const ClientWatch&) = delete;
  ~ClientWatch();

 private:
  ClientWatch() = default;

  int fd_ = -1;
  int family_ = 0;
  unsigned short server_port_ = 0;  // In network byte order, as the kernel keeps it.
  unsigned short client_port_ = 0;
  unsigned server_address_[4] = {};
  unsigned client_address_[4] = {};
};

}  // namespace tarvik::web
