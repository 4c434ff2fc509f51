#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace brimvale::platform {

// Every write leaves the file without execute permission: a file the page wrote must never
// become a program (an existing file loses its execute bits, like set-id bits).

// Replaces `path` with `bytes` so that a reader or a crash sees either the old or the new
// content, never a torn file: a temp file in the same folder, flushed, then renamed over.
// Keeps the read and write permissions of the file it replaces, or makes it owner-only.
// Throws std::system_error with the system's code on failure; the old file stays.
void write_file_atomic(const std::filesystem::path& path, std::string_view bytes, bool owner_only = false);

// Creates or truncates `path` and writes `bytes`, optionally with owner-only permissions.
void write_file(const std::filesystem::path& path, std::string_view bytes, bool owner_only = false);

// Creates or truncates `path` and writes `bytes`; reports the failure instead of throwing,
// for callers that retry depending on the kind of error.
// Flush: the bytes reach the disk before the call returns (for a file about to replace another).
enum class FileSync { None, Flush };
std::error_code try_write_file(const std::filesystem::path& path, std::string_view bytes,
                               FileSync sync = FileSync::None) noexcept;

// Reads open only regular files: the kind is checked on the open descriptor, which is opened
// without blocking, so a FIFO or device never stalls the caller. Past `max_bytes` a read
// fails with std::errc::file_too_large; a folder, FIFO, device or socket with
// PlatformErrc::not_a_regular_file.
inline constexpr std::uint64_t kDefaultMaxReadBytes = 64ull << 20;

// Reads a whole regular file; nothing when it cannot be opened or read, is not a regular
// file, or is larger than `max_bytes`.
std::optional<std::string> try_read_file(const std::filesystem::path& path,
                                         std::uint64_t max_bytes = kDefaultMaxReadBytes) noexcept;

// Reads a whole regular file; throws std::system_error with the system's code on failure.
std::string read_file(const std::filesystem::path& path, std::uint64_t max_bytes = kDefaultMaxReadBytes);

}  // namespace brimvale::platform
