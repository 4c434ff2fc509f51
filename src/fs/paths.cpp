/*
 * Implements the path policy in two layers. String functions normalise, validate and compare path
 * text in either Windows or POSIX style. File-system helpers look up children in any ASCII case
 * and walk upward to find a game installation. validate_input_path produces the normal form that
 * path_key, is_within and AllowedPath::check build on. check accepts a path only when
 * find_game_root finds a marker folder above it or its key lies within the user data folder.
 */
#include "fs/paths.h"

#include "errors/command_error.h"
#include "fs/user_data.h"
#include "util/strings.h"
#include "util/utf8_lossy.h"

#include <vector>

namespace brimvale::paths {

namespace fs = std::filesystem;

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Replaces each run of `sep` in `s` by one `sep`.
std::string collapse_runs(std::string_view s, char sep) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    // A separator is dropped only when the output already ends in one, so a//b///c becomes a/b/c
    // and a leading run shrinks to one separator.
    if (c == sep && !out.empty() && out.back() == sep) continue;
    out.push_back(c);
  }
  return out;
}

// Components split at every separator of the style (Windows accepts both kinds).
std::vector<std::string_view> components(std::string_view text, PathStyle style) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // Letting i reach size() makes the end of the text close the last component the same way a
  // separator does.
  for (size_t i = 0; i <= text.size(); ++i) {
    const bool at_end = i == text.size();
    const bool is_sep = !at_end && (text[i] == '/' || (style == PathStyle::Windows && text[i] == '\\'));
    if (at_end || is_sep) {
      // Empty pieces from leading, trailing or doubled separators are skipped, so /a//b/ gives
      // just a and b.
      if (i > start) parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool has_parent_component(std::string_view text, PathStyle style) {
  for (auto part : components(text, style)) {
    if (part == "..") return true;
  }
  return false;
}

bool has_parent_component(const fs::path& path) {
  for (const auto& part : path) {
    if (part == "..") return true;
  }
  return false;
}

enum class EntryKind { Directory, RegularFile };

bool is_kind(const fs::path& p, EntryKind kind) {
  std::error_code ec;
  return kind == EntryKind::Directory ? fs::is_directory(p, ec) : fs::is_regular_file(p, ec);
}

// The exact spelling is tried first with one status call. Only when it is missing or of the wrong
// kind is the folder listed, and a listing error ends the search with nothing.
std::optional<fs::path> find_child_ci(const fs::path& dir, std::string_view name, EntryKind kind) {
  const fs::path exact = dir / from_text(name);
  if (is_kind(exact, kind)) return exact;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string entry_name = path_text(it->path().filename());
    if (util::equals_ci(entry_name, name) && is_kind(it->path(), kind)) return it->path();
  }
  return std::nullopt;
}

}  // namespace

std::string normalize_separators(std::string_view text, PathStyle style) {
  if (style == PathStyle::Posix) return collapse_runs(text, '/');
  std::string s(text);
  for (char& c : s) {
    if (c == '/') c = '\\';
  }
  // A leading pair of backslashes marks UNC and stays as two while the rest collapses, e.g.
  // //srv//share becomes \\srv\share.
  if (s.size() >= 2 && s[0] == '\\' && s[1] == '\\') {
    return "\\\\" + collapse_runs(std::string_view(s).substr(2), '\\');
  }
  return collapse_runs(s, '\\');
}

std::string complete_drive_root(std::string_view text, PathStyle style) {
  if (style == PathStyle::Posix) return std::string(text);
  if (text.size() >= 2 && is_ascii_letter(text[0]) && text[1] == ':') {
    if (text.size() == 2) return std::string(text) + "\\";
    if (text[2] != '/' && text[2] != '\\') {
      return std::string(text.substr(0, 2)) + "\\" + std::string(text.substr(2));
    }
  }
  return std::string(text);
}

bool is_absolute_path(std::string_view text, PathStyle style) {
  if (style == PathStyle::Posix) return !text.empty() && text[0] == '/';
  // Windows text is absolute only with a full drive root or a UNC prefix, so C:games is relative
  // here until complete_drive_root has run.
  if (text.size() >= 3 && is_ascii_letter(text[0]) && text[1] == ':' && text[2] == '\\') return true;
  return text.size() >= 2 && text[0] == '\\' && text[1] == '\\';
}

std::string validate_input_path(std::string_view raw, PathStyle style) {
  std::string trimmed = util::trim(raw);
  std::string_view t = trimmed;
  while (!t.empty() && t.front() == '"') t.remove_prefix(1);
  while (!t.empty() && t.back() == '"') t.remove_suffix(1);

  // Text that is empty after trimming and quote stripping, and text with an embedded NUL, both
  // give the same message.
  if (t.empty() || t.find('\0') != std::string_view::npos) throw CommandError::invalid_path("Path is required.");
  const std::string lower = util::ascii_lower(t);
  if (lower.starts_with("http://") || lower.starts_with("https://") || lower.starts_with("file:")) {
    throw CommandError::invalid_path("URL paths are not allowed.");
  }
  if (t.find_first_of("\n\r\"<>^|") != std::string_view::npos) {
    throw CommandError::invalid_path("Path contains invalid characters.");
  }
  // The drive root is completed before separators are normalised, so a bare C: gains its backslash
  // and can pass the absolute test.
  std::string p = normalize_separators(complete_drive_root(t, style), style);
  if (!is_absolute_path(p, style)) throw CommandError::invalid_path("Path must be an absolute path.");
  return p;
}

std::string path_key(std::string_view path, PathStyle style) {
  // The lossy UTF-8 conversion comes first, so invalid byte sequences compare by their replacement
  // characters.
  std::string key = normalize_separators(util::to_utf8_lossy(path), style);
  if (style == PathStyle::Windows) {
    for (char& c : key) {
      if (c == '\\') c = '/';
    }
  }
  while (!key.empty() && key.back() == '/') key.pop_back();
  return style == PathStyle::Windows ? util::ascii_lower(key) : key;
}

bool is_within(std::string_view child, std::string_view root, PathStyle style) {
  if (has_parent_component(child, style) || has_parent_component(root, style)) return false;
  const std::string kc = path_key(child, style);
  const std::string kr = path_key(root, style);
  // The character after the root key must be a separator, so /games/wow2 is not within /games/wow
  // even though it starts with it; equal keys count as within.
  return kc == kr || (kc.size() > kr.size() && kc.starts_with(kr) && kc[kr.size()] == '/');
}

bool is_safe_folder_name(std::string_view name, PathStyle /*style*/) {
  // Any .. inside the name is refused, not only a whole component, so a..b fails too.
  return !name.empty() && name.front() != '.' && name.find('\0') == std::string_view::npos &&
         name.find("..") == std::string_view::npos && name.find_first_of("/\\") == std::string_view::npos;
}

bool is_internal_entry_name(std::string_view name, PathStyle /*style*/) {
  // The two prefixes match case-sensitively, while the three reserved folder names match in any
  // ASCII case.
  return name.starts_with(kTrashPrefix) || name.starts_with(kWriteTestPrefix) || util::equals_ci(name, kUndoRootName) ||
         util::equals_ci(name, kClassicDirName) || util::equals_ci(name, kModsDirName);
}

std::string path_text(const fs::path& path) {
  const std::u8string u8 = path.u8string();
  // The u8string bytes are reinterpreted as char so the lossy conversion can replace invalid
  // sequences.
  return util::to_utf8_lossy(std::string_view(reinterpret_cast<const char*>(u8.data()), u8.size()));
}

fs::path from_text(std::string_view utf8) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

// Takes the parent while the path ends in an empty filename, so /a/b/ becomes /a/b. A root has no
// relative part and ends the loop unchanged.
fs::path without_trailing_separators(const fs::path& path) {
  fs::path p = path;
  while (!p.empty() && !p.has_filename() && p.has_relative_path()) p = p.parent_path();
  return p;
}

AllowedPath AllowedPath::check(std::string_view raw, const UserData& user_data) {
  AllowedPath p(validate_input_path(raw));
  const fs::path allowed = user_data.dir();
  // The path is accepted when some ancestor holds a Data, Interface or WTF folder, or when its key
  // lies within the user data folder's key.
  if (find_game_root(p.path_) || is_within(p.text_, path_text(allowed))) return p;
  throw CommandError::invalid_path("Path is outside the WoW installation and application data directories.");
}

std::optional<fs::path> find_child_dir_ci(const fs::path& dir, std::string_view name) {
  return find_child_ci(dir, name, EntryKind::Directory);
}

std::optional<fs::path> find_child_file_ci(const fs::path& dir, std::string_view name) {
  return find_child_ci(dir, name, EntryKind::RegularFile);
}

fs::path child_dir_or_join(const fs::path& dir, std::string_view name) {
  if (auto found = find_child_dir_ci(dir, name)) return *found;
  return dir / from_text(name);
}

std::optional<fs::path> find_game_root(const fs::path& path) {
  // A .. component would make the upward walk diverge from the real ancestors, so such paths get
  // nothing at once.
  if (path.empty() || has_parent_component(path)) return std::nullopt;
  fs::path current = without_trailing_separators(path);
  std::error_code ec;
  if (fs::is_regular_file(current, ec)) {
    // A regular file needs a parent to start from; a file named by a bare root yields nothing.
    if (!current.has_relative_path()) return std::nullopt;
    current = current.parent_path();
  }
  // Walks upward one parent at a time, testing the three marker names in any ASCII case; the first
  // folder holding any of them is returned.
  while (!current.empty()) {
    for (std::string_view marker : {"Data", "Interface", "WTF"}) {
      if (find_child_dir_ci(current, marker)) return current;
    }
    if (!current.has_relative_path()) break;  // the root has been examined
    current = current.parent_path();
  }
  return std::nullopt;
}

fs::path require_game_root(const fs::path& path) {
  if (auto root = find_game_root(path)) return *root;
  throw CommandError::invalid_path("Path is not inside a World of Warcraft installation.");
}

fs::path addons_dir_for_game(const fs::path& game_dir) {
  return child_dir_or_join(child_dir_or_join(game_dir, kInterfaceDirName), kAddOnsDirName);
}

fs::path validate_addons_dir(const fs::path& path) {
  // The test runs on the key lower-cased in ASCII, so a trailing separator is ignored and, even on
  // POSIX, a path ending in interface/ADDONS passes.
  if (!util::ascii_lower(path_key(path_text(path))).ends_with("/interface/addons")) {
    throw CommandError::invalid_path("Invalid AddOns directory");
  }
  require_game_root(path);
  return path;
}

fs::path undo_root_for(const fs::path& addons_dir) {
  const fs::path addons = without_trailing_separators(addons_dir);
  // A bare root has no parent to hold the undo folder and is refused.
  if (!addons.has_relative_path()) throw CommandError::invalid_path("Invalid AddOns directory");
  const fs::path parent = addons.parent_path();
  const fs::path undo_root = parent / from_text(kUndoRootName);
  // The joined name holds no separator, so this refuses only a parent whose own text holds a ..
  // component.
  if (!is_within(path_text(undo_root), path_text(parent))) {
    throw CommandError::invalid_path("Invalid undo directory");
  }
  return undo_root;
}

}  // namespace brimvale::paths
