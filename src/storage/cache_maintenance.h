#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// What the program may delete to free space: its temporary addon files in the user data
// folder and the web view's caches. The user's own data is never collected: settings,
// credentials, sessions and settings backups (also those saved under another name).
namespace brimvale {

class Clock;
class UserData;

namespace storage {

struct CacheCategory {
  std::string name;
  std::uint64_t size = 0;
  std::string type;
};

struct CacheReport {
  std::uint64_t total_bytes = 0;
  std::vector<CacheCategory> entries;  // categories with something in them
  std::filesystem::path user_data_path;
};

struct CleanupReport {
  std::uint64_t freed_bytes = 0;
  std::uint64_t remaining_bytes = 0;
  std::vector<std::string> failed;  // "<path> (<error>)"
};

// Folder names (lower case) that hold web view caches. The list covers WebView2's names and
// WebKitGTK's (its whole cache folder is "cache"; inside, "webkitcache" and "cachestorage").
const std::vector<std::string>& web_view_cache_names();

// Both throw CommandError only when the user data folder cannot be resolved.
CacheReport cache_info(const UserData& user_data);
CleanupReport clear_cache(const UserData& user_data, Clock& clock);

}  // namespace storage
}  // namespace brimvale
