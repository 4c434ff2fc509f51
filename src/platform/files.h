#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace brimvale::platform {

// Replaces `path` with `bytes` so that a reader or a crash sees either the old or the new
// content, never a torn file: a temp file in the same folder, flushed, then renamed over.
// Throws std::system_error with the system's code on failure; the old file stays.
void write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

// Creates or truncates `path` and writes `bytes`, optionally with owner-only permissions.
void write_file(const std::filesystem::path& path, std::string_view bytes, bool owner_only = false);

// Creates or truncates `path` and writes `bytes`; reports the failure instead of throwing,
// for callers that retry depending on the kind of error.
std::error_code try_write_file(const std::filesystem::path& path, std::string_view bytes) noexcept;

// Reads a whole regular file; nothing when it cannot be opened or read (or is a folder).
std::optional<std::string> try_read_file(const std::filesystem::path& path) noexcept;

// Reads a whole file; throws std::system_error with the system's code on failure.
std::string read_file(const std::filesystem::path& path);

}  // namespace brimvale::platform
