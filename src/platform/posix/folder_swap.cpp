/*
 * Thin Linux wrappers over renameat2 and fsync that return error codes instead of throwing. They
 * swap two paths atomically, rename without overwriting, and flush a folder's entries to storage.
 */
#include "platform/folder_swap.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#include <cerrno>

namespace brimvale::platform {

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

}  // namespace

std::error_code exchange_paths(const std::filesystem::path& a, const std::filesystem::path& b) noexcept {
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0) return last_error();
  return {};
}

std::error_code rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) noexcept {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  // EINVAL or ENOSYS means this file system or kernel lacks the flag; any other failure, such as
  // EEXIST, is returned unchanged.
  if (errno != EINVAL && errno != ENOSYS) return last_error();
  // A file system without the flag: check, then rename (a folder `to` must be empty anyway).
  if (::access(to.c_str(), F_OK) == 0 || errno != ENOENT) return std::make_error_code(std::errc::file_exists);
  if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
  return {};
}

std::error_code sync_folder(const std::filesystem::path& dir) noexcept {
  // Opening the folder itself gives a descriptor whose fsync persists renames made inside it.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return last_error();
  std::error_code ec;
  if (::fsync(fd) != 0) ec = last_error();
  ::close(fd);
  return ec;
}

}  // namespace brimvale::platform
