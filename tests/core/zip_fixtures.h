#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace brimvale::test {

struct ZipItem {
  std::string name;
  std::string content;   // ignored for folders (names ending in "/")
  bool symlink = false;  // stored as a Unix link whose target is `content`
};

// Writes a ZIP archive with libzip, entries in the given order.
void make_zip(const std::filesystem::path& path, const std::vector<ZipItem>& items);

}  // namespace brimvale::test
