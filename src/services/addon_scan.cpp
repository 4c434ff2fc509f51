/*
 * Describes each addon folder under an addons directory. scan_addon_folders keeps only real
 * subdirectories whose names pass the path checks and sorts them. describe_folder then lists each
 * folder once and looks up its TOC file and its metadata file by name, ignoring ASCII case. Only
 * an unreadable addons directory throws; problems inside a folder leave default values in its
 * record.
 */
#include "services/addon_scan.h"

#include "bridge/os_error.h"
#include "services/paths.h"
#include "services/toc.h"
#include "util/strings.h"

#include <algorithm>
#include <fstream>
#include <iterator>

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

// The folder's entries, read once; every lookup of the folder works on this list.
std::vector<Child> list_children(const fs::path& dir) {
  std::vector<Child> out;
  std::error_code ec;
  // Iteration stops quietly at the first error, so an unreadable folder yields an empty list and
  // every later lookup in it misses.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    out.push_back({paths::path_text(it->path().filename()), it->path(), it->is_regular_file(type_ec)});
  }
  return out;
}

// The exact spelling wins, then the first entry equal ignoring ASCII case.
const Child* find_file_ci(const std::vector<Child>& children, const std::string& name) {
  for (const auto& c : children)
    if (c.regular_file && c.name == name) return &c;
  // This second pass runs only when no exact match exists, so "Foo.toc" beats "foo.TOC" even if
  // the latter is listed first.
  for (const auto& c : children)
    if (c.regular_file && util::equals_ci(c.name, name)) return &c;
  return nullptr;
}

// The lookup has three tiers: "<folder>.brimvale" in any case, then a file named exactly
// ".brimvale", then the first file whose last nine characters equal ".brimvale" in any case, e.g.
// "notes.BRIMVALE".
const Child* find_metadata_file(const std::vector<Child>& children, const std::string& folder) {
  if (const Child* named = find_file_ci(children, folder + kMetadataExtension)) return named;
  for (const auto& c : children)
    if (c.regular_file && c.name == kMetadataExtension) return &c;
  for (const auto& c : children) {
    if (c.regular_file && c.name.size() > 9 &&
        util::equals_ci(std::string_view(c.name).substr(c.name.size() - 9), kMetadataExtension))
      return &c;
  }
  return nullptr;
}

std::optional<std::string> read_utf8(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Text that is not valid UTF-8 counts as unreadable, so callers get nothing rather than mangled
  // text.
  if (in.bad() || !util::is_valid_utf8(text)) return std::nullopt;
  return text;
}

AddonFolderRecord describe_folder(const fs::path& addons_dir, const std::string& name) {
  const fs::path folder = addons_dir / paths::from_text(name);
  const auto children = list_children(folder);
  AddonFolderRecord r;
  r.folder = name;
  r.folderPath = paths::path_text(folder);

  const std::string toc_name = name + ".toc";
  const Child* toc = find_file_ci(children, toc_name);
  // When no TOC is found, tocFile still names the expected folder/<name>.toc.
  r.tocFile = paths::path_text(toc ? toc->path : folder / paths::from_text(toc_name));
  r.tocExists = toc != nullptr;
  r.tocVersion = kDefaultTocVersion;
  if (toc) {
    if (auto text = read_utf8(toc->path))
      if (auto version = toc::version_from(*text)) r.tocVersion = *version;
  }

  const Child* metadata = find_metadata_file(children, name);
  r.brimvaleFile = paths::path_text(metadata ? metadata->path : folder / paths::from_text(name + kMetadataExtension));
  if (metadata) {
    r.brimvaleContent = read_utf8(metadata->path);
    // A metadata file that exists but cannot be read as UTF-8 is reported as absent, though
    // brimvaleFile still names it.
    r.brimvaleExists = r.brimvaleContent.has_value();
  }
  return r;
}

}  // namespace

AddonFolderScan scan_addon_folders(const fs::path& addons_dir) {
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
  // The sort makes the result order independent of the listing order; results[i] always describes
  // folders[i].
  std::sort(scan.folders.begin(), scan.folders.end());
  scan.results.reserve(scan.folders.size());
  for (const auto& name : scan.folders) scan.results.push_back(describe_folder(addons_dir, name));
  return scan;
}

}  // namespace brimvale
