/*
 * Wraps one POSIX descriptor for writing a file. A constructor opens the file, write pushes bytes
 * until all are written, sync flushes them to storage, and close or the destructor releases the
 * descriptor. Both constructors refuse to follow a final symbolic link, and failures surface as
 * exceptions through throw_last_error.
 */
#include "platform/file_writer.h"

#include "platform/platform_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace brimvale::platform {

FileWriter::FileWriter(const std::filesystem::path& path)
    : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644)) {
  if (fd_ < 0) throw_last_error();
  // A written file never stays a program (see platform/files.h).
  struct stat st {};
  // The mask 0666 clears execute, set-id and sticky bits but keeps read and write, so 0755 becomes
  // 0644.
  if (::fstat(fd_, &st) == 0 && (st.st_mode & 07111) != 0) ::fchmod(fd_, st.st_mode & 0666);
}

FileWriter::FileWriter(const std::filesystem::path& path, bool private_new)
    : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (private_new ? O_EXCL : O_TRUNC),
                 private_new ? 0600 : 0644)) {
  if (fd_ < 0) throw_last_error();
}

void FileWriter::sync() {
  if (fd_ >= 0 && ::fsync(fd_) != 0) throw_last_error();
}

FileWriter::~FileWriter() {
  if (fd_ >= 0) ::close(fd_);
}

void FileWriter::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_last_error();
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void FileWriter::close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  // fd_ is cleared before closing, so a failing close throws once and the destructor does not
  // close the descriptor again.
  fd_ = -1;
  if (::close(fd) != 0) throw_last_error();
}

}  // namespace brimvale::platform
