#include "platform/files.h"

#include "platform/platform_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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

}  // namespace

void write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
  std::random_device rd;
  const auto temp = path.parent_path() /
                    ("." + path.filename().string() + ".tmp-" + std::to_string(rd()) + std::to_string(::getpid()));
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (fd.get() < 0) throw_last_error();
  try {
    // Keep the permissions of the file being replaced.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) ::fchmod(fd.get(), st.st_mode & 07777);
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
  if (owner_only) ::fchmod(fd.get(), 0600);
  write_all(fd.get(), bytes);
  if (::close(fd.release()) != 0) throw_last_error();
}

std::error_code try_write_file(const std::filesystem::path& path, std::string_view bytes) noexcept {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return {errno, std::generic_category()};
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
  if (::close(fd) != 0) return {errno, std::generic_category()};
  return {};
}

std::optional<std::string> try_read_file(const std::filesystem::path& path) noexcept {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> out;
  try {
    out.emplace();
    char buf[16384];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR) continue;
        out.reset();  // EISDIR for a folder, or a real read error
        break;
      }
      if (n == 0) break;
      out->append(buf, static_cast<size_t>(n));
    }
  } catch (...) {
    out.reset();
  }
  ::close(fd);
  return out;
}

std::string read_file(const std::filesystem::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw_last_error();
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_last_error();
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

}  // namespace brimvale::platform
