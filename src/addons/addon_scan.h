#pragma once
#include <optional>
#include <string>
#include <vector>

namespace brimvale::paths {
class AllowedPath;
}

namespace brimvale {

// What the page needs to know about one addon folder to recognise it.
struct AddonFolderRecord {
  std::string folder;
  std::string folderPath;
  std::string tocFile;
  std::string brimvaleFile;
  bool tocExists = false;
  bool brimvaleExists = false;
  std::string tocVersion;
  std::optional<std::string> brimvaleContent;
};

struct AddonFolderScan {
  std::vector<std::string> folders;  // ascending byte order
  std::vector<AddonFolderRecord> results;
};

// One pass over an AddOns folder that already passed the path checks. Only listing the
// folder itself can fail (OS conversion); problems inside one addon folder show in its record.
AddonFolderScan scan_addon_folders(const paths::AllowedPath& addons_dir);

}  // namespace brimvale
