/*
 * Checks user-typed absolute paths and locates entries inside a game installation. checked_input
 * normalises and validates the raw text, and checked_game_path also requires a game root at or
 * above it. child_dir and child_file resolve a name inside a folder ignoring ASCII case, falling
 * back to the plain joined path.
 */
#include "services/game_exe_paths.h"

#include "bridge/command_error.h"
#include "util/strings.h"

// Provisional stand-ins until the shared path policy module is merged.
namespace brimvale::game_exe_paths {

namespace fs = std::filesystem;

namespace {

// Scans for a case-insensitive match of the requested kind; if none is found, or the folder cannot
// be listed, the exact joined name is still tried.
std::optional<fs::path> find_child(const fs::path& dir, std::string_view name, bool want_dir) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!util::equals_ci(it->path().filename().string(), name)) continue;
    std::error_code kind_ec;
    if (want_dir ? it->is_directory(kind_ec) : it->is_regular_file(kind_ec)) return it->path();
  }
  const fs::path joined = dir / std::string(name);
  if (want_dir ? fs::is_directory(joined, ec) : fs::is_regular_file(joined, ec)) return joined;
  return std::nullopt;
}

// Walks upward from p, or from its parent when p is a file, until a folder holding a Data,
// Interface or WTF subfolder is found; it gives nothing once it reaches the filesystem root.
std::optional<fs::path> find_game_root(const fs::path& p) {
  std::error_code ec;
  fs::path dir = fs::is_regular_file(p, ec) ? p.parent_path() : p;
  for (;;) {
    for (const char* name : {"Data", "Interface", "WTF"}) {
      if (find_child(dir, name, true)) return dir;
    }
    if (dir == dir.parent_path() || dir.parent_path().empty()) return std::nullopt;
    dir = dir.parent_path();
  }
}

}  // namespace

fs::path checked_input(std::string_view raw) {
  std::string t = util::trim(raw);
  while (!t.empty() && t.front() == '"') t.erase(t.begin());
  while (!t.empty() && t.back() == '"') t.pop_back();
  if (t.empty() || t.find('\0') != std::string::npos) throw CommandError::invalid_path("Path is required.");
  const std::string lower = util::ascii_lower(t);
  if (lower.starts_with("http://") || lower.starts_with("https://") || lower.starts_with("file:"))
    throw CommandError::invalid_path("URL paths are not allowed.");
  if (t.find_first_of("\n\r\"<>^|") != std::string::npos)
    throw CommandError::invalid_path("Path contains invalid characters.");
  std::string p;
  for (char c : t) {
    // Runs of slashes collapse to one, e.g. "//games///x" becomes "/games/x".
    if (c == '/' && !p.empty() && p.back() == '/') continue;
    p += c;
  }
  if (p.empty() || p.front() != '/') throw CommandError::invalid_path("Path must be an absolute path.");
  return p;
}

// Only a CommandError becomes nothing; any other exception still propagates.
std::optional<fs::path> try_checked_input(std::string_view raw) {
  try {
    return checked_input(raw);
  } catch (const CommandError&) {
    return std::nullopt;
  }
}

fs::path checked_game_path(std::string_view raw) {
  fs::path p = checked_input(raw);
  if (!find_game_root(p)) throw CommandError::invalid_path("Path is not inside a World of Warcraft installation.");
  return p;
}

fs::path child_dir(const fs::path& dir, std::string_view name) {
  return find_child(dir, name, true).value_or(dir / std::string(name));
}

fs::path child_file(const fs::path& dir, std::string_view name) {
  return find_child(dir, name, false).value_or(dir / std::string(name));
}

}  // namespace brimvale::game_exe_paths
