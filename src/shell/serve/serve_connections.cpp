/*
 * Handles browser mode's connections. ConnectionTable keeps admitted sockets in arrival order
 * under one mutex and, when a per-client or total bound is reached, shuts down the oldest
 * connection that has not been marked trusted. DeadlineStream feeds httplib from its own buffer,
 * bounding each read wait by a timeout and an optional deadline, and can record the raw request
 * head. ThreadPerTask gives each task its own thread and joins finished ones on the next enqueue
 * or at shutdown.
 */
#include "shell/serve/serve_connections.h"

#include "platform/sockets.h"
#include "util/strings.h"

#include <algorithm>

namespace brimvale::shell {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// ---- ConnectionTable ------------------------------------------------------------------

template <typename Match>
bool ConnectionTable::evict_oldest_untrusted(Match matches) {
  // Called by admit with mutex_ held; entries_ is oldest first, so the first match is the oldest.
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (!it->trusted && matches(*it)) {
      // Its own thread notices, closes the socket and releases the entry.
      platform::shutdown_socket(it->fd);
      it->trusted = true;  // counted until released, but never picked again
      // With its client cleared, the entry no longer counts toward its former client's bound, but
      // it still counts toward total until released.
      it->client.clear();
      return true;
    }
  }
  return false;
}

std::optional<std::uint64_t> ConnectionTable::admit(int fd, const std::string& client) {
  std::lock_guard lock(mutex_);
  const auto of_client = [&](const Entry& e) { return e.client == client; };
  const auto any = [](const Entry&) { return true; };
  // For example, with per_client 32 and 32 entries from this address, one of its untrusted
  // connections is shut down, or the newcomer is refused when all 32 are trusted. An entry evicted
  // here still counts toward total, so the check below may evict a second one.
  if (static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), of_client)) >= limits_.per_client &&
      !evict_oldest_untrusted(of_client)) {
    return std::nullopt;
  }
  if (entries_.size() >= limits_.total && !evict_oldest_untrusted(any)) return std::nullopt;
  // Ids start at 1 and only grow, so a stale id never names a newer connection.
  const std::uint64_t id = next_id_++;
  entries_.push_back({id, fd, client, false});
  return id;
}

void ConnectionTable::mark_trusted(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  for (auto& e : entries_) {
    if (e.id == id) e.trusted = true;
  }
}

void ConnectionTable::release(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  entries_.remove_if([id](const Entry& e) { return e.id == id; });
}

void ConnectionTable::shutdown_all() {
  std::lock_guard lock(mutex_);
  // Entries are not removed here; each stays until release is called for it.
  for (const auto& e : entries_) platform::shutdown_socket(e.fd);
}

std::size_t ConnectionTable::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

// ---- DeadlineStream -------------------------------------------------------------------

milliseconds DeadlineStream::read_wait() const {
  // For example, with read_timeout 5000 ms and 1200 ms left to the deadline the wait is 1200 ms;
  // once the deadline has passed it is 0.
  if (!deadline_) return read_timeout_;
  const auto left = std::chrono::duration_cast<milliseconds>(*deadline_ - steady_clock::now());
  return std::clamp(left, milliseconds(0), read_timeout_);
}

// Buffered bytes count as readable without touching the socket.
bool DeadlineStream::is_readable() const { return has_buffered() || platform::wait_readable(fd_, read_wait()); }

bool DeadlineStream::is_writable() const { return platform::wait_writable(fd_, write_timeout_); }

ssize_t DeadlineStream::read(char* ptr, size_t size) {
  if (!has_buffered()) {
    const milliseconds wait = read_wait();
    // A zero wait means the deadline has passed, so the read fails as a timeout without polling.
    if (wait <= milliseconds(0) || !platform::wait_readable(fd_, wait)) return -1;
    // Each refill takes at most 16384 bytes, and the buffer is then shrunk to what arrived.
    buffer_.resize(16384);
    const ssize_t n = platform::receive_some(fd_, buffer_.data(), buffer_.size());
    // 0 (peer closed) or a negative error is passed on as is, with the buffer emptied so
    // has_buffered is false.
    if (n <= 0) {
      buffer_.clear();
      pos_ = 0;
      return n;
    }
    buffer_.resize(static_cast<size_t>(n));
    pos_ = 0;
  }
  // May hand out fewer than `size` bytes: only what is left of the current refill.
  const size_t n = std::min(size, buffer_.size() - pos_);
  std::copy_n(buffer_.data() + pos_, n, ptr);
  pos_ += n;
  // The check happens before the append, so the head can exceed 65536 bytes by at most one read.
  if (capturing_ && head_.size() < 65536) head_.append(ptr, n);
  return static_cast<ssize_t>(n);
}

ssize_t DeadlineStream::write(const char* ptr, size_t size) {
  // Fails with -1 when the socket stays unwritable for write_timeout; send_some may send less than
  // `size`.
  if (!platform::wait_writable(fd_, write_timeout_)) return -1;
  return platform::send_some(fd_, ptr, size);
}

void DeadlineStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  // When the address cannot be found, ip and port are left as they were.
  if (auto a = platform::peer_address(fd_)) std::tie(ip, port) = *a;
}

void DeadlineStream::get_local_ip_and_port(std::string& ip, int& port) const {
  if (auto a = platform::local_address(fd_)) std::tie(ip, port) = *a;
}

// Scans the header lines after the request line, matching "name:" case-insensitively at the start
// of each line and stopping at the first blank line. For "GET / HTTP/1.1\r\nOrigin:\r\n\r\n" and
// "origin", it returns true.
bool head_has_header(std::string_view head, std::string_view name) {
  const std::string wanted = util::ascii_lower(name) + ":";
  std::size_t line = head.find('\n');  // the request line is not a header
  while (line != std::string_view::npos) {
    const std::size_t start = line + 1;
    std::size_t end = head.find('\n', start);
    // The last line, which has no '\n', runs to the end of the head.
    const std::string_view text = head.substr(start, end == std::string_view::npos ? end : end - start);
    if (text.empty() || text == "\r") break;  // end of the head
    if (util::ascii_lower(text.substr(0, wanted.size())) == wanted) return true;
    line = end;
  }
  return false;
}

// ---- ThreadPerTask --------------------------------------------------------------------

void ThreadPerTask::reap_finished() {
  // Called under mutex_; the ids listed are those of threads whose task has already returned, so
  // each join waits only for the thread to exit.
  for (const auto id : finished_) {
    auto it = running_.find(id);
    if (it == running_.end()) continue;
    if (it->second.joinable()) it->second.join();
    running_.erase(it);
  }
  finished_.clear();
}

void ThreadPerTask::enqueue(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  reap_finished();
  const std::uint64_t id = next_++;
  try {
    running_.emplace(id, std::thread([this, id, fn = std::move(fn)] {
                       fn();
                       // The id is recorded only after fn returns, so reap_finished never joins a
                       // thread still running its task.
                       std::lock_guard done(mutex_);
                       finished_.push_back(id);
                     }));
  } catch (const std::system_error&) {
    // No thread to be had: the connection goes unanswered and its client retries.
  }
}

void ThreadPerTask::shutdown() {
  // Joining happens outside the lock, because finishing threads need mutex_ to record themselves;
  // joining while holding it could leave both sides waiting.
  std::map<std::uint64_t, std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    threads.swap(running_);
    finished_.clear();
  }
  for (auto& [id, thread] : threads) {
    if (thread.joinable()) thread.join();
  }
}

}  // namespace brimvale::shell
