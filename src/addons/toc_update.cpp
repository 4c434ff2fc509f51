/*
 * Stamps a new version into an addon's TOC file, which is named after the addon folder, by reading
 * the whole file, changing only its version line through toc::with_version and writing it back
 * with retries paced by the clock.
 */
#include "addons/toc_update.h"

#include "addons/toc.h"
#include "errors/command_error.h"
#include "fs/paths.h"
#include "fs/robust_fs.h"
#include "fs/robust_write.h"
#include "game/game_files.h"
#include "util/strings.h"

namespace brimvale {

void update_toc_version(const paths::AllowedPath& addon_dir, const std::string& version, Clock& clock) {
  // Trailing separators are dropped first so that a folder given as "Addon/" still yields the name
  // "Addon" rather than an empty one.
  const auto dir = paths::without_trailing_separators(addon_dir);
  const auto raw_name = dir.filename().string();
  if (raw_name.empty() || !util::is_valid_utf8(raw_name)) throw CommandError::invalid_path("Invalid addon folder.");
  const std::string toc_name = raw_name + ".toc";
  // When no file matches the name ignoring case, the exactly named path inside the folder is used.
  const auto toc_path = paths::find_child_file_ci(dir, toc_name).value_or(dir / toc_name);
  clear_attributes(toc_path, false);
  const std::string content = game_files::read_utf8_file(toc_path);
  write_file_robust(toc_path, toc::with_version(content, version), clock);
}

}  // namespace brimvale
