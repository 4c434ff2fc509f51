/*
 * Finds what can be cleared to free space, and reports or deletes it. It covers temporary addon
 * files directly in the user data folder, and web view cache folders under the app's local data
 * folder and the user data folder. collect builds both lists fresh on each call; report sums their
 * sizes into named categories. clear_cache deletes each item, then collects again to measure what
 * remains. Items that is_in_flight flags are skipped when collected and again just before
 * deletion. Listing, sizing and status errors count as empty or zero instead of throwing.
 */
#include "storage/cache_maintenance.h"

#include "errors/command_error.h"
#include "fs/in_flight.h"
#include "fs/paths.h"
#include "fs/robust_fs.h"
#include "fs/user_data.h"
#include "fs/zip_probe.h"
#include "platform/folders.h"
#include "util/saturating.h"
#include "util/strings.h"

#include <algorithm>
#include <set>

namespace brimvale::storage {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTempName = "Temporary Addon Files";
constexpr const char* kTempType = "Download Cache";
constexpr const char* kWebName = "Application Cache";
constexpr const char* kWebType = "WebView Cache";

struct Items {
  std::vector<fs::path> temp;
  std::vector<fs::path> web;
};

// symlink_status describes a link as a link, so no caller follows one; on an error the returned
// status passes no file or folder test.
fs::file_status status_of(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec);
}

// A listing error ends the loop early and keeps the entries read so far; sorting gives reports and
// deletions a stable order.
std::vector<fs::directory_entry> list(const fs::path& dir) {
  std::vector<fs::directory_entry> out;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) out.push_back(*it);
  std::sort(out.begin(), out.end());
  return out;
}

// Links count 0 and are never followed; whatever cannot be read counts 0.
std::uint64_t size_of(const fs::path& path) {
  const auto status = status_of(path);
  std::error_code ec;
  if (fs::is_regular_file(status)) {
    const auto size = fs::file_size(path, ec);
    return ec ? 0 : size;
  }
  if (!fs::is_directory(status)) return 0;
  std::uint64_t total = 0;
  // Folders are summed recursively; the saturating addition pins the total at the largest value
  // instead of wrapping.
  for (const auto& entry : list(path)) total = util::saturating_add(total, size_of(entry.path()));
  return total;
}

bool is_temp_folder_name(const std::string& lower) {
  return lower == "temp_repo_extract" || lower.starts_with("temp_setup_import_") || lower.starts_with("temp_silent_") ||
         lower == "brimvale-cache";
}

// A ZIP that holds a settings backup is the user's, whatever its name.
bool is_temp_archive(const fs::path& path, const std::string& lower) {
  // Files named brimvale-setup-*.zip are kept by name alone; any other ZIP is opened to look for a
  // setup.brimvale entry.
  return lower.ends_with(".zip") && !lower.starts_with("brimvale-setup-") && !zip_has_entry(path, "setup.brimvale");
}

void collect_temp(const fs::path& dir, std::vector<fs::path>& out) {
  for (const auto& entry : list(dir)) {
    const auto status = status_of(entry.path());
    const std::string lower = util::ascii_lower(entry.path().filename().string());
    if (is_in_flight(entry.path())) continue;  // work still writing there
    // Folders qualify by name alone and are later deleted whole; files qualify only as ZIPs, and
    // links and other types never do.
    if (fs::is_directory(status) ? is_temp_folder_name(lower)
                                 : fs::is_regular_file(status) && is_temp_archive(entry.path(), lower))
      out.push_back(entry.path());
  }
}

bool is_searched_folder(const std::string& lower) {
  return lower == "default" || lower == "partitions" || lower == "ebwebview" || lower.starts_with("webview");
}

// Cache folders are collected whole and not entered; other folders are entered only when
// is_searched_folder accepts their name. For example, ebwebview/default/gpucache is found, but
// documents/cache under a root is not.
void search_root(const fs::path& dir, std::vector<fs::path>& out) {
  const auto& names = web_view_cache_names();
  for (const auto& entry : list(dir)) {
    if (!fs::is_directory(status_of(entry.path()))) continue;  // files and links
    const std::string lower = util::ascii_lower(entry.path().filename().string());
    if (std::find(names.begin(), names.end(), lower) != names.end()) {
      if (!is_in_flight(entry.path())) out.push_back(entry.path());
    } else if (is_searched_folder(lower)) {
      search_root(entry.path(), out);
    }
  }
}

// The local data folder comes before the user data folder. Roots whose path_key equals an earlier
// root's are dropped, so each folder is searched once.
std::vector<fs::path> web_view_roots(const fs::path& user_data_dir) {
  std::vector<fs::path> roots;
  try {
    const fs::path local = platform::local_data_dir() / kAppIdentifier;
    roots.push_back(local);
    if (fs::is_directory(status_of(local))) roots.push_back(local);
  } catch (const std::exception&) {
    // No local folder known: only the user data folder is searched.
  }
  roots.push_back(user_data_dir);
  std::vector<fs::path> unique;
  std::set<std::string> seen;
  for (const auto& root : roots) {
    if (seen.insert(paths::path_key(paths::path_text(root))).second) unique.push_back(root);
  }
  return unique;
}

Items collect(const fs::path& user_data_dir) {
  Items items;
  collect_temp(user_data_dir, items.temp);
  for (const auto& root : web_view_roots(user_data_dir)) search_root(root, items.web);
  return items;
}

std::uint64_t total_of(const std::vector<fs::path>& items) {
  std::uint64_t total = 0;
  for (const auto& item : items) total = util::saturating_add(total, size_of(item));
  return total;
}

// Categories with zero bytes are left out of entries, while total_bytes counts both lists.
CacheReport report(const fs::path& user_data_dir) {
  const Items items = collect(user_data_dir);
  CacheReport out;
  out.user_data_path = user_data_dir;
  const std::uint64_t temp = total_of(items.temp);
  const std::uint64_t web = total_of(items.web);
  out.total_bytes = util::saturating_add(temp, web);
  if (temp > 0) out.entries.push_back({kTempName, temp, kTempType});
  if (web > 0) out.entries.push_back({kWebName, web, kWebType});
  return out;
}

// The robust deletion first; when it gives up, a plain one; its error text is reported.
std::optional<std::string> remove_item(const fs::path& path, Clock& clock) {
  try {
    remove_path_robust(path, clock);
    return std::nullopt;
  } catch (const CommandError&) {
  }
  std::error_code ec;
  // The fallback uses remove_all for folders so their contents go too; a link is not a directory
  // here, so only the link itself is removed.
  if (fs::is_directory(status_of(path))) {
    fs::remove_all(path, ec);
  } else {
    fs::remove(path, ec);
  }
  if (!ec) return std::nullopt;
  return ec.message();
}

}  // namespace

const std::vector<std::string>& web_view_cache_names() {
  static const std::vector<std::string> names{"cache",
                                              "gpucache",
                                              "webkitgtk",
                                              "code cache",
                                              "shadercache",
                                              "webkitcache",
                                              "icondatabase",
                                              "grshadercache",
                                              "service worker",
                                              "dawnwebgpucache",
                                              "http-disk-cache",
                                              "videodecodestats",
                                              "dawngraphitecache",
                                              "shared dictionary",
                                              "gpupersistentcache",
                                              "component_crx_cache",
                                              "extensions_crx_cache",
                                              "autofillaimodelcache",
                                              "cachestorage"};
  return names;
}

CacheReport cache_info(const UserData& user_data) { return report(user_data.dir()); }

CleanupReport clear_cache(const UserData& user_data, Clock& clock) {
  const fs::path dir = user_data.dir();
  const Items items = collect(dir);
  // Sizes are taken before any deletion so the freed amount can be derived afterwards.
  const std::uint64_t before = util::saturating_add(total_of(items.temp), total_of(items.web));

  CleanupReport out;
  for (const auto* list_of : {&items.temp, &items.web}) {
    for (const auto& item : *list_of) {
      // Checked again per item because time passes between collecting and deleting. An item
      // already gone is not an error, and one now in flight is left alone.
      if (!fs::exists(status_of(item)) || is_in_flight(item)) continue;
      // Failures are collected, not thrown, so one item that cannot be removed does not stop the
      // rest.
      if (auto failure = remove_item(item, clock)) out.failed.push_back(paths::path_text(item) + " (" + *failure + ")");
    }
  }
  // A second full collection measures what is left, including the items that failed to delete.
  out.remaining_bytes = report(dir).total_bytes;
  // Clamped at zero: if the caches grew during the cleanup, say 10 MB before and 12 MB remaining,
  // freed is 0 instead of a wrapped huge number.
  out.freed_bytes = before > out.remaining_bytes ? before - out.remaining_bytes : 0;
  return out;
}

}  // namespace brimvale::storage
