#pragma once
#include <filesystem>
#include <string_view>

namespace brimvale {

// True when `zip_path` opens as a ZIP archive holding an entry named exactly `name`.
// Anything that cannot be read answers false.
bool zip_has_entry(const std::filesystem::path& zip_path, std::string_view name) noexcept;

}  // namespace brimvale
