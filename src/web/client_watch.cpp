/*
 * Asks the kernel, over a netlink socket, for the state of one TCP connection named by its two
 * addresses and ports. Opening a watch parses the four texts once into the binary form that the
 * kernel compares, and makes the socket; each later question sends one request built from those
 * fields and reads one reply. The requests carry no sequence number to match replies by, so
 * questions on one watch must not overlap. Whatever goes wrong while asking counts as still
 * connected.
 */
#include "web/client_watch.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace tarvik::web {
namespace {

/// A port from its decimal text, in network byte order; 0 when it is not one.
unsigned short port_of(std::string_view text) {
  // Five digits at most keep the sum below 100000, so it cannot overflow before the range check.
  if (text.empty() || text.size() > 5) return 0;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  // Zero can serve as the failure value because port 0 is refused too; "443" becomes 0x01BB,
  // stored as the bytes 01 BB.
  return value == 0 || value > 65535 ? 0 : htons(static_cast<unsigned short>(value));
}

/// An address of `family` from its text, into the kernel's four words; false when it is not one.
bool address_of(int family, std::string_view text, unsigned (&words)[4]) {
  // inet_pton needs a terminated string, which a string_view does not promise.
  const std::string copy(text);
  if (family == AF_INET) {
    in_addr address{};
    if (inet_pton(AF_INET, copy.c_str(), &address) != 1) return false;
    // An IPv4 address fills the first word only; the other three keep the zeros they were
    // initialised with.
    std::memcpy(&words[0], &address, sizeof address);
    return true;
  }
  in6_addr address{};
  if (inet_pton(AF_INET6, copy.c_str(), &address) != 1) return false;
  std::memcpy(words, &address, sizeof address);
  return true;
}

}  // namespace

std::optional<ClientWatch> ClientWatch::open(std::string_view server_address,
                                             std::string_view server_port,
                                             std::string_view client_address,
                                             std::string_view client_port) {
  ClientWatch watch;
  // A colon occurs only in IPv6 text. The client's address is parsed in the same family, so a
  // mixed pair yields no watch.
  watch.family_ = server_address.find(':') == std::string_view::npos ? AF_INET : AF_INET6;
  watch.server_port_ = port_of(server_port);
  watch.client_port_ = port_of(client_port);
  if (watch.server_port_ == 0 || watch.client_port_ == 0 ||
      !address_of(watch.family_, server_address, watch.server_address_) ||
      !address_of(watch.family_, client_address, watch.client_address_)) {
    return std::nullopt;
  }
  watch.fd_ = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (watch.fd_ < 0) return std::nullopt;
  // The move into the optional leaves -1 in the local object, so its destructor does not close the
  // socket handed on.
  return watch;
}

bool ClientWatch::client_gone() const {
  struct Request {
    nlmsghdr header;
    inet_diag_req_v2 query;
  } request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  request.header.nlmsg_flags = NLM_F_REQUEST;
  request.query.sdiag_family = static_cast<unsigned char>(family_);
  request.query.sdiag_protocol = IPPROTO_TCP;
  // All states are asked for, since the reply's state is what decides below.
  request.query.idiag_states = ~0u;
  // The server's side of the connection: its address is the source, the client's the peer.
  request.query.id.idiag_sport = server_port_;
  request.query.id.idiag_dport = client_port_;
  std::memcpy(request.query.id.idiag_src, server_address_, sizeof server_address_);
  std::memcpy(request.query.id.idiag_dst, client_address_, sizeof client_address_);
  // The cookie would pin one particular kernel socket; these values say that none is known and the
  // addresses and ports are enough.
  request.query.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  request.query.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  // The port id stays 0, which addresses the kernel itself.
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (sendto(fd_, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel),
             sizeof kernel) < 0) {
    // The caller ends the process on true, so an unanswered question must not look like a lost
    // client.
    return false;
  }
  alignas(nlmsghdr) char answer[1024];
  const ssize_t length = recv(fd_, answer, sizeof answer, 0);
  if (length < static_cast<ssize_t>(sizeof(nlmsghdr))) return false;
  const auto* header = reinterpret_cast<const nlmsghdr*>(answer);
  if (header->nlmsg_type == NLMSG_ERROR) {
    // The length is checked before the cast, so a short reply is never read past its end.
    if (length < static_cast<ssize_t>(NLMSG_LENGTH(sizeof(nlmsgerr)))) return false;
    // No such connection any more.
    return reinterpret_cast<const nlmsgerr*>(NLMSG_DATA(header))->error == -ENOENT;
  }
  if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
      length < static_cast<ssize_t>(NLMSG_LENGTH(sizeof(inet_diag_msg)))) {
    return false;
  }
  const unsigned state = reinterpret_cast<const inet_diag_msg*>(NLMSG_DATA(header))->idiag_state;
  // Still open both ways only while established; from the client's FIN (close-wait) on, or
  // after a reset, nobody reads the answer.
  return state != TCP_ESTABLISHED;
}

ClientWatch::ClientWatch(ClientWatch&& other) noexcept
    : fd_(other.fd_),
      family_(other.family_),
      server_port_(other.server_port_),
      client_port_(other.client_port_) {
  std::memcpy(server_address_, other.server_address_, sizeof server_address_);
  std::memcpy(client_address_, other.client_address_, sizeof client_address_);
  // Ownership of the descriptor passes on; otherwise both destructors would close the same number.
  other.fd_ = -1;
}

ClientWatch::~ClientWatch() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace tarvik::web
