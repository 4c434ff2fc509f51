#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimvale {

// Caps that stop a hostile archive (a "zip bomb") from filling the disk. Bytes are counted
// as they are inflated, not taken from the sizes the archive declares.
struct ExtractLimits {
  std::uint64_t max_total_bytes = 2ull << 30;  // 2 GiB
  std::uint64_t max_entries = 100000;
  // Program archives: a file the archive marks executable (Unix attributes) stays executable.
  bool keep_executable_bits = false;
};

// The components of a safe relative entry name ("\" counts as a separator), or nothing
// when the name has a NUL, a root, a drive or UNC prefix, or any ".." component.
std::optional<std::vector<std::string>> safe_entry_components(std::string_view name);

// Extracts every entry of an archive already known to exist into `dest` (created if missing).
// `before_retry` runs between attempts to open an archive that another process holds.
// Throws CommandError: ZIP_SLIP for an unsafe entry, IO_ERROR for an unreadable archive or
// one over the limits, the OS conversion for write failures. Entries written before a
// failure stay.
void extract_zip_archive(const std::filesystem::path& zip_path, const std::filesystem::path& dest,
                         const ExtractLimits& limits = {}, const std::function<void(int attempt)>& before_retry = {});

}  // namespace brimvale
