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

// The text of `name` inside the folder `dir_text` (both already UTF-8 text, so no conversion).
std::string join_text(const std::string& dir_text, std::string_view name) {
  std::string out;
  out.reserve(dir_text.size() + 1 + name.size());
  out.append(dir_text);
  if (out.empty() || out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

// The folder's entries, read at most once per folder and only when an exact name misses.
class FolderEntries {
public:
  explicit FolderEntries(const std::string& dir_text) : dir_text_(dir_text) {}

  const std::vector<Child>& children() {
    if (!listed_) {
      listed_ = true;
      std::error_code ec;
      for (fs::directory_iterator it(paths::from_text(dir_text_), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        children_.push_back({paths::path_text(it->path().filename()), it->path(), it->is_regular_file(type_ec)});
      }
    }
    return children_;
  }

private:
  const std::string& dir_text_;
  bool listed_ = false;
  std::vector<Child> children_;
};

struct Found {
  std::string path;
  std::optional<std::string> text;  // nothing when unreadable
};

Found found_child(const Child& c) { return Found{paths::path_text(c.path), platform::try_read_file(c.path)}; }

// The exact spelling wins (tried by opening it, which also reads it), then the first entry
// equal ignoring ASCII case.
std::optional<Found> find_file_ci(const std::string& dir_text, FolderEntries& entries, const std::string& name) {
  std::string exact = join_text(dir_text, name);
  if (auto text = platform::try_read_file(paths::from_text(exact))) return Found{std::move(exact), std::move(text)};
  for (const auto& c : entries.children()) {
    if (c.regular_file && util::equals_ci(c.name, name)) return found_child(c);
  }
  return std::nullopt;
}

std::optional<Found> find_metadata_file(const std::string& dir_text, FolderEntries& entries,
                                        const std::string& folder) {
  if (auto named = find_file_ci(dir_text, entries, folder + kMetadataExtension)) return named;
  for (const auto& c : entries.children())
    if (c.regular_file && c.name == kMetadataExtension) return found_child(c);
  for (const auto& c : entries.children()) {
    if (c.regular_file && c.name.size() > 9 &&
        util::equals_ci(std::string_view(c.name).substr(c.name.size() - 9), kMetadataExtension))
      return found_child(c);
  }
  return std::nullopt;
}

std::optional<std::string> utf8_only(std::optional<std::string> text) {
  if (text && !util::is_valid_utf8(*text)) return std::nullopt;
  return text;
}

// Works on text: the names come from the listing already converted, and each file's path is
// built once, which keeps a scan of a thousand folders close to the cost of its reads.
AddonFolderRecord describe_folder(const std::string& addons_text, const std::string& name) {
  AddonFolderRecord r;
  r.folder = name;
  r.folderPath = join_text(addons_text, name);
  FolderEntries entries(r.folderPath);

  const std::string toc_name = name + ".toc";
  auto toc = find_file_ci(r.folderPath, entries, toc_name);
  r.tocFile = toc ? toc->path : join_text(r.folderPath, toc_name);
  r.tocExists = toc.has_value();
  r.tocVersion = kDefaultTocVersion;
  if (toc) {
    if (auto text = utf8_only(std::move(toc->text)))
      if (auto version = toc::version_from(*text)) r.tocVersion = *version;
  }

  auto metadata = find_metadata_file(r.folderPath, entries, name);
  r.brimvaleFile = metadata ? metadata->path : join_text(r.folderPath, name + kMetadataExtension);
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
    // A safe name has no separator and no "..", so the folder lies inside AddOns by construction.
    if (paths::is_internal_entry_name(name) || !paths::is_safe_folder_name(name)) continue;
    scan.folders.push_back(name);
  }
  std::sort(scan.folders.begin(), scan.folders.end());
  scan.results.reserve(scan.folders.size());
  for (const auto& name : scan.folders) scan.results.push_back(describe_folder(root, name));
  return scan;
}

}  // namespace brimvale
