/*
 * Sorts errno values into lock or permission failures, and probes a file for locks held by other
 * processes. The probe fails only for the listed errors or a conflicting lock.
 */
#include "platform/file_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>

namespace brimvale::platform {

namespace {

bool is_errno(const std::error_code& ec) {
  // Both categories carry errno values on POSIX, so codes from either source are accepted.
  return ec.category() == std::generic_category() || ec.category() == std::system_category();
}

}  // namespace

bool is_lock_or_permission_error(const std::error_code& ec) noexcept {
  if (!ec || !is_errno(ec)) return false;
  switch (ec.value()) {
    case EACCES:
    case EPERM:
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
    case ETIMEDOUT:
    case EROFS: return true;
    // EWOULDBLOCK can equal EAGAIN, and a second case label with the same value would not compile,
    // so it is tested here instead.
    default: return ec.value() == EWOULDBLOCK;
  }
}

bool is_access_or_sharing_error(const std::error_code& ec) noexcept {
  if (!ec || !is_errno(ec)) return false;
  const int v = ec.value();
  return v == EACCES || v == EPERM || v == EAGAIN || v == EWOULDBLOCK || v == EBUSY;
}

bool is_file_locked(const std::filesystem::path& path) noexcept {
  // O_NONBLOCK keeps a FIFO from stalling the open; with O_NOFOLLOW a link fails with ELOOP, which
  // is not in the list, so the result is false.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  // An open refused for a lock or permission reason counts as locked; every other open failure
  // does not.
  if (fd < 0) return is_lock_or_permission_error(std::error_code(errno, std::generic_category()));
  bool locked = false;
  // A record lock (classic or open-file-description) held elsewhere on any byte.
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 0;
  // l_len 0 covers every byte to the end of the file. GETLK reports only a lock that conflicts
  // with a write lock from this new descriptor, so it is one held elsewhere.
  if (::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) locked = true;
  // A whole-file flock held elsewhere. A lock we get here is released by close().
  if (!locked && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EAGAIN)) locked = true;
  ::close(fd);
  // A probe that fails for any other reason leaves the answer false.
  return locked;
}

}  // namespace brimvale::platform
