#pragma once
#include <string>

namespace brimvale::paths {
class AllowedPath;
}

namespace brimvale {

// Stamps `version` into the addon folder's TOC (found ignoring case), keeping every other byte.
void update_toc_version(const paths::AllowedPath& addon_dir, const std::string& version);

}  // namespace brimvale
