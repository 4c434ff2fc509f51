/*
 * Small noexcept POSIX socket helpers: deadline-bounded waits, send and receive that retry on
 * interruption, addresses as text and port, option setting, and a check whether a loopback TCP
 * port is taken.
 */
#include "platform/sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace brimvale::platform {

namespace {

bool wait_for(int fd, short events, std::chrono::milliseconds timeout) noexcept {
  pollfd p{fd, events, 0};
  // A fixed deadline keeps the total wait within timeout even when poll is interrupted and
  // restarted.
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    // A negative remainder clamps to 0, so a late retry polls once without blocking instead of
    // passing -1, which would wait forever.
    const int rc = ::poll(&p, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count())));
    // Any reported event counts as ready, including POLLERR or POLLHUP, so the caller meets the
    // error on its next read or write.
    if (rc > 0) return true;
    if (rc == 0) return false;
    if (errno != EINTR) return false;
  }
}

std::optional<std::pair<std::string, int>> address_of(const sockaddr_storage& addr) {
  char text[INET6_ADDRSTRLEN] = {};
  if (addr.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&addr);
    if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) == nullptr) return std::nullopt;
    return std::pair<std::string, int>{text, ntohs(in->sin_port)};
  }
  if (addr.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&addr);
    if (::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text) == nullptr) return std::nullopt;
    return std::pair<std::string, int>{text, ntohs(in6->sin6_port)};
  }
  return std::nullopt;
}

}  // namespace

bool wait_readable(int fd, std::chrono::milliseconds timeout) noexcept { return wait_for(fd, POLLIN, timeout); }
bool wait_writable(int fd, std::chrono::milliseconds timeout) noexcept { return wait_for(fd, POLLOUT, timeout); }

ssize_t receive_some(int fd, char* buffer, std::size_t size) noexcept {
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, size, 0);
    // 0 means the peer closed the connection; -1 with errno set goes back to the caller.
    if (n >= 0 || errno != EINTR) return n;
  }
}

ssize_t send_some(int fd, const char* bytes, std::size_t size) noexcept {
  for (;;) {
    // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE.
    const ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (n >= 0 || errno != EINTR) return n;
  }
}

void shutdown_socket(int fd) noexcept { ::shutdown(fd, SHUT_RDWR); }
void close_socket(int fd) noexcept { ::close(fd); }

std::optional<std::pair<std::string, int>> peer_address(int fd) noexcept {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return std::nullopt;
  try {
    // address_of builds a std::string, which may throw; the catch keeps this function noexcept.
    return address_of(addr);
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<std::pair<std::string, int>> local_address(int fd) noexcept {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return std::nullopt;
  try {
    return address_of(addr);
  } catch (...) {
    return std::nullopt;
  }
}

void allow_address_reuse(int fd) noexcept {
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

bool set_listen_backlog(int fd, int backlog) noexcept { return ::listen(fd, backlog) == 0; }

bool loopback_port_in_use(int port) noexcept {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  allow_address_reuse(fd);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // The cast keeps only the low 16 bits, so 65536 would probe port 0.
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Only EADDRINUSE counts as in use; any other socket or bind failure reports the port as free.
  const bool in_use = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno == EADDRINUSE;
  ::close(fd);
  return in_use;
}

}  // namespace brimvale::platform
