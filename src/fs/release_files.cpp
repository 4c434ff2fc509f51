/*
 * Reads the release file list and uses it to decide whether a folder may be replaced by an update.
 * parse_release_list turns the text into normalized relative paths, and read_release_list loads
 * them from a folder and adds the list's own name. check_replaceable_installation compares every
 * item under the installation with those entries and their parent folders. check_staged_program
 * checks that an unpacked update carries the program file.
 */
#include "fs/release_files.h"

#include "errors/command_error.h"
#include "fs/file_io.h"
#include "fs/zip_extract.h"

#include <set>

namespace brimvale {

namespace fs = std::filesystem;

std::vector<std::string> parse_release_list(std::string_view text) {
  std::vector<std::string> entries;
  std::size_t begin = 0;
  // The `<=` lets a last line without a newline be read; an empty text, or one ending in '\n',
  // gives a final empty line that is skipped, and then begin passes the size.
  while (begin <= text.size()) {
    auto end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(begin, end - begin);
    if (line.ends_with('\r')) line.remove_suffix(1);
    begin = end + 1;
    if (line.empty()) continue;
    // Entries come back normalized, e.g. "a/./b//c" becomes "a/b/c"; a line that reduces to
    // nothing, such as ".", is refused like an unsafe one.
    auto parts = safe_entry_components(line);
    if (!parts || parts->empty() || line.find('\\') != std::string_view::npos)
      throw CommandError::io("The release file list names an unsafe path: " + std::string(line));
    std::string joined;
    for (const auto& p : *parts) joined += (joined.empty() ? "" : "/") + p;
    entries.push_back(joined);
  }
  return entries;
}

std::vector<std::string> read_release_list(const fs::path& folder) {
  std::string text;
  try {
    text = file_io::read_file(folder / kReleaseListName);
  } catch (const CommandError& e) {
    throw CommandError::io("The release file list " + (folder / kReleaseListName).string() +
                           " could not be read: " + e.message());
  }
  auto entries = parse_release_list(text);
  bool has_list = false;
  // The comparison uses the normalized entries, so "./release-files.txt" counts as present.
  for (const auto& e : entries) has_list = has_list || e == kReleaseListName;
  if (!has_list) entries.emplace_back(kReleaseListName);
  return entries;
}

void check_replaceable_installation(const fs::path& install) {
  std::set<std::string> allowed;
  for (const auto& entry : read_release_list(install)) {
    allowed.insert(entry);
    // Adds every ancestor folder with a trailing slash, e.g. "a/b/c" also allows "a/b/" and "a/";
    // the break at 0 keeps cut - 1 from wrapping around.
    for (auto cut = entry.rfind('/'); cut != std::string::npos; cut = entry.rfind('/', cut - 1)) {
      allowed.insert(entry.substr(0, cut) + "/");
      if (cut == 0) break;
    }
  }
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(install, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string rel = it->path().lexically_relative(install).generic_string();
    // Real folders are matched with a trailing slash, so a file entry never admits a folder of
    // that name, and a link, even one to a folder, must be listed as a file.
    const bool is_dir = it->is_directory(ec) && !it->is_symlink(ec);
    if (allowed.count(is_dir ? rel + "/" : rel) || rel == ".setup-pending") continue;
    throw CommandError::io("Brimvale cannot update itself here: " + install.string() +
                           " holds files that are not part of Brimvale (" + rel + ").");
  }
  if (ec) throw CommandError::io("The installation at " + install.string() + " could not be listed: " + ec.message());
}

void check_staged_program(const fs::path& folder) {
  std::error_code ec;
  // symlink_status refuses a link named like the program, and a missing file fails the
  // regular-file test.
  const auto status = fs::symlink_status(folder / kProgramFileName, ec);
  if (!fs::is_regular_file(status) || (status.permissions() & fs::perms::owner_exec) == fs::perms::none)
    throw CommandError::io("The update does not contain the program brimvale as an executable file.");
}

}  // namespace brimvale
