#pragma once
#include <string>

namespace brimvale::paths {
class AllowedPath;
}

namespace brimvale {

class Clock;

// Stamps `version` into the addon folder's TOC (found ignoring case), keeping every other byte.
// `clock` paces the retries of the write.
void update_toc_version(const paths::AllowedPath& addon_dir, const std::string& version, Clock& clock);

}  // namespace brimvale
