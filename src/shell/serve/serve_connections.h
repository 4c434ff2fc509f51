#pragma once
#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

// The connection handling of browser mode, so that no other local process can starve the
// page: a thread per connection (an idle or slow connection never holds up another), a
// deadline for the request head of connections that have not shown the token, and a bound
// on the connections of one client address and of all clients together.
namespace brimvale::shell {

struct ConnectionLimits {
  std::size_t per_client = 32;
  std::size_t total = 256;
};

// The open connections. Admitting one past a bound closes the oldest connection (of that
// client, resp. of all) that has not shown the token; when every one has, the new one is
// refused. Closing means shutting the socket down: its own thread wakes up and closes it.
class ConnectionTable {
public:
  explicit ConnectionTable(ConnectionLimits limits) : limits_(limits) {}

  // An id for the new connection, or nothing when it must be closed at once.
  std::optional<std::uint64_t> admit(int fd, const std::string& client);
  void mark_trusted(std::uint64_t id);
  // Forgets the connection; call before closing its socket.
  void release(std::uint64_t id);
  // Shuts every socket down (server stop).
  void shutdown_all();
  std::size_t size() const;

private:
  struct Entry {
    std::uint64_t id;
    int fd;
    std::string client;
    bool trusted;
  };
  // Shuts down the oldest untrusted entry that `matches`; false when there is none.
  template <typename Match>
  bool evict_oldest_untrusted(Match matches);

  ConnectionLimits limits_;
  mutable std::mutex mutex_;
  std::list<Entry> entries_;  // oldest first
  std::uint64_t next_id_ = 1;
};

// An httplib stream over one connection's socket. Reads wait at most `read_timeout` each,
// and never past the deadline while one is set (the head of an untrusted request). The
// bytes handed out while `capture_head` is on are kept, so the raw request head can be
// inspected (httplib drops headers with an empty value).
class DeadlineStream : public httplib::Stream {
public:
  DeadlineStream(int fd, std::chrono::milliseconds read_timeout, std::chrono::milliseconds write_timeout)
      : fd_(fd), read_timeout_(read_timeout), write_timeout_(write_timeout) {}

  void set_deadline(std::chrono::steady_clock::time_point deadline) { deadline_ = deadline; }
  void clear_deadline() { deadline_.reset(); }
  void start_head_capture() {
    head_.clear();
    capturing_ = true;
  }
  void stop_head_capture() { capturing_ = false; }
  const std::string& head() const { return head_; }
  // True when unread bytes of the next request are already buffered.
  bool has_buffered() const { return pos_ < buffer_.size(); }

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return fd_; }

private:
  std::chrono::milliseconds read_wait() const;

  int fd_;
  std::chrono::milliseconds read_timeout_;
  std::chrono::milliseconds write_timeout_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  std::string buffer_;
  std::size_t pos_ = 0;
  bool capturing_ = false;
  std::string head_;
};

// True when the raw request head has a header line `name` (any case), even one with an
// empty value.
bool head_has_header(std::string_view head, std::string_view name);

// A task queue that runs every task (one connection each) on a thread of its own.
// shutdown() waits for all of them; the caller wakes them first (ConnectionTable).
class ThreadPerTask : public httplib::TaskQueue {
public:
  void enqueue(std::function<void()> fn) override;
  void shutdown() override;

private:
  void reap_finished();

  std::mutex mutex_;
  std::map<std::uint64_t, std::thread> running_;
  std::list<std::uint64_t> finished_;
  std::uint64_t next_ = 0;
};

}  // namespace brimvale::shell
