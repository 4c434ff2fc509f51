#pragma once
#include <filesystem>
#include <string>

namespace brimvale {

// Stamps `version` into the addon folder's TOC (found ignoring case), keeping every other byte.
void update_toc_version(const std::filesystem::path& addon_dir, const std::string& version);

}  // namespace brimvale
