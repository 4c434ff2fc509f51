/*
 * Layers the client-executable rules on the path policy: input validation, then game-root
 * containment, then an .exe name and an existing regular file. Each step throws CommandError, so
 * the first failed step decides the error.
 */
#include "game/game_exe_paths.h"

#include "errors/command_error.h"
#include "fs/paths.h"
#include "util/strings.h"

namespace brimvale::game_exe_paths {

namespace fs = std::filesystem;

fs::path checked_input(std::string_view raw) { return paths::from_text(paths::validate_input_path(raw)); }

std::optional<fs::path> try_checked_input(std::string_view raw) {
  try {
    return checked_input(raw);
  } catch (const CommandError&) {
    // Only CommandError becomes nothing; any other exception still propagates.
    return std::nullopt;
  }
}

fs::path checked_game_path(std::string_view raw) {
  fs::path p = checked_input(raw);
  paths::require_stays_inside(p, paths::require_game_root(p));
  return p;
}

bool is_client_file_name(const fs::path& path) {
  const std::string name = util::ascii_lower(paths::path_text(paths::without_trailing_separators(path).filename()));
  // size() > 4 needs at least one character before the suffix: wow.exe passes, .exe does not.
  // Trailing separators go first, so wow.exe/ still yields its name.
  return name.size() > 4 && name.ends_with(".exe");
}

fs::path checked_client_path(std::string_view raw) {
  fs::path exe = checked_game_path(raw);
  if (!is_client_file_name(exe)) {
    throw CommandError::invalid_path("The game client must be a Windows program: a file name ending in .exe.");
  }
  std::error_code ec;
  if (!fs::is_regular_file(exe, ec)) throw CommandError::not_found("Executable file not found.");
  return exe;
}

fs::path child_dir(const fs::path& dir, std::string_view name) { return paths::child_dir_or_join(dir, name); }

fs::path child_file(const fs::path& dir, std::string_view name) {
  return paths::find_child_file_ci(dir, name).value_or(dir / paths::from_text(name));
}

}  // namespace brimvale::game_exe_paths
