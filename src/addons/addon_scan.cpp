#include "addons/addon_scan.h"

#include "addons/toc.h"
#include "errors/os_error.h"
#include "fs/paths.h"
#include "platform/files.h"
#include "util/strings.h"

#include <algorithm>

namespace brimvale {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMetadataExtension = ".brimvale";
constexpr const char* kDefaultTocVersion = "1.0.0";

struct Child {
  std::string name;
  fs::path path;
  bool regular_file;
};

// The folder's entries, read at most once per folder and only when an exact name misses.
class FolderEntries {
public:
  explicit FolderEntries(fs::path dir) : dir_(std::move(dir)) {}

  const std::vector<Child>& children() {
    if (!listed_) {
      listed_ = true;
      std::error_code ec;
      for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        children_.push_back({paths::path_text(it->path().filename()), it->path(), it->is_regular_file(type_ec)});
      }
    }
    return children_;
  }

private:
  fs::path dir_;
  bool listed_ = false;
  std::vector<Child> children_;
};

struct Found {
  fs::path path;
  std::optional<std::string> text;  // nothing when unreadable
};

// The exact spelling wins (tried by opening it, which also reads it), then the first entry
// equal ignoring ASCII case.
std::optional<Found> find_file_ci(const fs::path& dir, FolderEntries& entries, const std::string& name) {
  const fs::path exact = dir / paths::from_text(name);
  if (auto text = platform::try_read_file(exact)) return Found{exact, std::move(text)};
  for (const auto& c : entries.children()) {
    if (c.regular_file && util::equals_ci(c.name, name)) return Found{c.path, platform::try_read_file(c.path)};
  }
  return std::nullopt;
}

std::optional<Found> find_metadata_file(const fs::path& dir, FolderEntries& entries, const std::string& folder) {
  if (auto named = find_file_ci(dir, entries, folder + kMetadataExtension)) return named;
  for (const auto& c : entries.children())
    if (c.regular_file && c.name == kMetadataExtension) return Found{c.path, platform::try_read_file(c.path)};
  for (const auto& c : entries.children()) {
    if (c.regular_file && c.name.size() > 9 &&
        util::equals_ci(std::string_view(c.name).substr(c.name.size() - 9), kMetadataExtension))
      return Found{c.path, platform::try_read_file(c.path)};
  }
  return std::nullopt;
}

std::optional<std::string> utf8_only(std::optional<std::string> text) {
  if (text && !util::is_valid_utf8(*text)) return std::nullopt;
  return text;
}

AddonFolderRecord describe_folder(const fs::path& addons_dir, const std::string& name) {
  const fs::path folder = addons_dir / paths::from_text(name);
  FolderEntries entries(folder);
  AddonFolderRecord r;
  r.folder = name;
  r.folderPath = paths::path_text(folder);

  const std::string toc_name = name + ".toc";
  auto toc = find_file_ci(folder, entries, toc_name);
  r.tocFile = paths::path_text(toc ? toc->path : folder / paths::from_text(toc_name));
  r.tocExists = toc.has_value();
  r.tocVersion = kDefaultTocVersion;
  if (toc) {
    if (auto text = utf8_only(std::move(toc->text)))
      if (auto version = toc::version_from(*text)) r.tocVersion = *version;
  }

  auto metadata = find_metadata_file(folder, entries, name);
  r.brimvaleFile = paths::path_text(metadata ? metadata->path : folder / paths::from_text(name + kMetadataExtension));
  if (metadata) {
    r.brimvaleContent = utf8_only(std::move(metadata->text));
    r.brimvaleExists = r.brimvaleContent.has_value();
  }
  return r;
}

}  // namespace

AddonFolderScan scan_addon_folders(const paths::AllowedPath& checked_dir) {
  const fs::path& addons_dir = checked_dir;
  std::error_code ec;
  fs::directory_iterator it(addons_dir, ec);
  if (ec) throw os_error(ec);
  const std::string root = paths::path_text(addons_dir);
  AddonFolderScan scan;
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) throw os_error(ec);
    std::error_code type_ec;
    if (it->is_symlink(type_ec) || !it->is_directory(type_ec)) continue;
    const std::string name = paths::path_text(it->path().filename());
    if (paths::is_internal_entry_name(name) || !paths::is_safe_folder_name(name)) continue;
    if (!paths::is_within(paths::path_text(addons_dir / paths::from_text(name)), root)) continue;
    scan.folders.push_back(name);
  }
  std::sort(scan.folders.begin(), scan.folders.end());
  scan.results.reserve(scan.folders.size());
  for (const auto& name : scan.folders) scan.results.push_back(describe_folder(addons_dir, name));
  return scan;
}

}  // namespace brimvale
