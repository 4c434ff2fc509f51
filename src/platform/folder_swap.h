#pragma once
#include <filesystem>
#include <system_error>

namespace brimvale::platform {

// Swaps two existing entries of one file system in a single step, so no observer ever sees
// either name missing. Reports the system's code; EINVAL or ENOSYS when the file system or
// kernel cannot exchange (the caller then falls back to two renames).
std::error_code exchange_paths(const std::filesystem::path& a, const std::filesystem::path& b) noexcept;

// Renames `from` to `to`, which must not exist (EEXIST otherwise, ENOTEMPTY for a folder).
std::error_code rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) noexcept;

// Flushes a folder's entries to disk, so that renames inside it survive a crash.
std::error_code sync_folder(const std::filesystem::path& dir) noexcept;

}  // namespace brimvale::platform
