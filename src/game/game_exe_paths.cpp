#include "game/game_exe_paths.h"

#include "errors/command_error.h"
#include "fs/paths.h"

namespace brimvale::game_exe_paths {

namespace fs = std::filesystem;

fs::path checked_input(std::string_view raw) { return paths::from_text(paths::validate_input_path(raw)); }

std::optional<fs::path> try_checked_input(std::string_view raw) {
  try {
    return checked_input(raw);
  } catch (const CommandError&) {
    return std::nullopt;
  }
}

fs::path checked_game_path(std::string_view raw) {
  fs::path p = checked_input(raw);
  paths::require_game_root(p);
  return p;
}

fs::path child_dir(const fs::path& dir, std::string_view name) { return paths::child_dir_or_join(dir, name); }

fs::path child_file(const fs::path& dir, std::string_view name) {
  return paths::find_child_file_ci(dir, name).value_or(dir / paths::from_text(name));
}

}  // namespace brimvale::game_exe_paths
