#pragma once
#include <sys/types.h>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

// The few socket calls browser mode makes itself (the HTTP library makes the rest).
// Sockets are plain descriptors here; nothing throws.
namespace brimvale::platform {

// True when `fd` can be read (data, end of stream or an error waits) within `timeout`.
bool wait_readable(int fd, std::chrono::milliseconds timeout) noexcept;
// True when `fd` can take more bytes within `timeout`.
bool wait_writable(int fd, std::chrono::milliseconds timeout) noexcept;
// recv/send without signals; the byte count, 0 at end of stream, or -1.
ssize_t receive_some(int fd, char* buffer, std::size_t size) noexcept;
ssize_t send_some(int fd, const char* bytes, std::size_t size) noexcept;
// Ends both directions: a thread waiting on the socket wakes up. The descriptor stays open.
void shutdown_socket(int fd) noexcept;
void close_socket(int fd) noexcept;

// Numeric address and port of the other end, or of this end.
std::optional<std::pair<std::string, int>> peer_address(int fd) noexcept;
std::optional<std::pair<std::string, int>> local_address(int fd) noexcept;

// For a listening socket: SO_REUSEADDR only (never SO_REUSEPORT, which would let a second
// program listen on the same port), and a longer queue of connections not yet accepted.
void allow_address_reuse(int fd) noexcept;
bool set_listen_backlog(int fd, int backlog) noexcept;

// True when something already listens on 127.0.0.1:`port` (a bind there fails with
// EADDRINUSE).
bool loopback_port_in_use(int port) noexcept;

}  // namespace brimvale::platform
