#include "platform/files.h"

#include "platform/platform_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <random>

namespace brimvale::platform {

namespace {

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_last_error();
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// Drops execute and set-id bits of a file being written (kept: read and write bits).
constexpr mode_t kWrittenModeMask = 0666;

void drop_execute_bits(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && (st.st_mode & 07111) != 0) ::fchmod(fd, st.st_mode & kWrittenModeMask);
}

class Fd {
public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }

private:
  int fd_;
};

// Opens `path` for reading without blocking and checks on the descriptor that it is a
// regular file no larger than `max_bytes`; returns the descriptor (its size in `size`) or
// the failure. O_NONBLOCK stays set: reads of regular files ignore it, and read_all clears
// it should a file system ever answer EAGAIN — two calls fewer per file of a scan.
int open_regular_for_read(const std::filesystem::path& path, std::uint64_t max_bytes, std::error_code& error,
                          std::uint64_t& size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    error = {errno, std::generic_category()};
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = {errno, std::generic_category()};
  } else if (!S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? std::error_code(EISDIR, std::generic_category())
                                : make_error_code(PlatformErrc::not_a_regular_file);
  } else if (static_cast<std::uint64_t>(st.st_size) > max_bytes) {
    error = std::make_error_code(std::errc::file_too_large);
  } else {
    size = static_cast<std::uint64_t>(st.st_size);
    error.clear();
    return fd;
  }
  ::close(fd);
  return -1;
}

// Reads to the end straight into `out`, sized for `expected` bytes plus one to see the end,
// but never more than `max_bytes` (a file may grow while it is read).
std::error_code read_all(int fd, std::uint64_t max_bytes, std::string& out, std::uint64_t expected) {
  std::size_t filled = out.size();
  out.resize(filled + static_cast<std::size_t>(std::min(expected, max_bytes)) + 1);
  for (;;) {
    if (filled == out.size()) out.resize(std::max<std::size_t>(out.size() * 2, 4096));
    const ssize_t n = ::read(fd, out.data() + filled, out.size() - filled);
    if (n < 0) {
      const int err = errno;
      if (err == EINTR) continue;
      if (err == EAGAIN) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) continue;
      }
      out.resize(filled);
      return {err, std::generic_category()};
    }
    if (n == 0) {
      out.resize(filled);
      return {};
    }
    filled += static_cast<std::size_t>(n);
    if (filled > max_bytes) {
      out.resize(filled);
      return std::make_error_code(std::errc::file_too_large);
    }
  }
}

}  // namespace

void write_file_atomic(const std::filesystem::path& path, std::string_view bytes, bool owner_only) {
  std::random_device rd;
  const auto temp = path.parent_path() /
                    ("." + path.filename().string() + ".tmp-" + std::to_string(rd()) + std::to_string(::getpid()));
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, owner_only ? 0600 : 0644));
  if (fd.get() < 0) throw_last_error();
  try {
    if (owner_only) {
      ::fchmod(fd.get(), 0600);
    } else {
      // Keep the read and write permissions of the file being replaced, never execution.
      struct stat st {};
      if (::stat(path.c_str(), &st) == 0) ::fchmod(fd.get(), st.st_mode & kWrittenModeMask);
    }
    write_all(fd.get(), bytes);
    if (::fsync(fd.get()) != 0) throw_last_error();
    if (::close(fd.release()) != 0) throw_last_error();
    if (::rename(temp.c_str(), path.c_str()) != 0) throw_last_error();
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
}

void write_file(const std::filesystem::path& path, std::string_view bytes, bool owner_only) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, owner_only ? 0600 : 0644));
  if (fd.get() < 0) throw_last_error();
  if (owner_only) {
    ::fchmod(fd.get(), 0600);
  } else {
    drop_execute_bits(fd.get());
  }
  write_all(fd.get(), bytes);
  if (::close(fd.release()) != 0) throw_last_error();
}

std::error_code try_write_file(const std::filesystem::path& path, std::string_view bytes, FileSync sync) noexcept {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return {errno, std::generic_category()};
  drop_execute_bits(fd);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return {err, std::generic_category()};
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  if (sync == FileSync::Flush && ::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    return {err, std::generic_category()};
  }
  if (::close(fd) != 0) return {errno, std::generic_category()};
  return {};
}

std::optional<std::string> try_read_file(const std::filesystem::path& path, std::uint64_t max_bytes) noexcept {
  std::error_code ec;
  std::uint64_t size = 0;
  const int fd = open_regular_for_read(path, max_bytes, ec, size);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> out;
  try {
    out.emplace();
    if (read_all(fd, max_bytes, *out, size)) out.reset();
  } catch (...) {
    out.reset();
  }
  ::close(fd);
  return out;
}

std::string read_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
  std::error_code ec;
  std::uint64_t size = 0;
  Fd fd(open_regular_for_read(path, max_bytes, ec, size));
  if (fd.get() < 0) throw std::system_error(ec);
  std::string out;
  if (const auto read_ec = read_all(fd.get(), max_bytes, out, size)) throw std::system_error(read_ec);
  return out;
}

}  // namespace brimvale::platform
