#pragma once
#include <filesystem>
#include <system_error>

// How the platform tells "someone else holds this file" and "access refused" apart from
// other failures. Windows: sharing violations and access errors. POSIX: advisory locks
// (fcntl/OFD or flock) held by another process, and the access error numbers.
namespace brimvale::platform {

// Permission denied, would block, timed out, or a busy/locked/read-only-medium error
// (Windows 5, 13, 16, 26, 32, 33; POSIX EACCES, EPERM, EBUSY, ETXTBSY, EAGAIN, ETIMEDOUT, EROFS).
bool is_lock_or_permission_error(const std::error_code& ec) noexcept;

// Access denied or a sharing violation: the failures worth clearing attributes and
// retrying a rename for (POSIX: EACCES, EPERM, EAGAIN, EBUSY).
bool is_access_or_sharing_error(const std::error_code& ec) noexcept;

// Opens the file for reading and writing, as another program would, and reports whether
// that is refused for a lock or permission reason, or another process holds a lock on it.
// Links are not followed (a link is never "locked").
bool is_file_locked(const std::filesystem::path& path) noexcept;

}  // namespace brimvale::platform
