/*
 * Swaps a staged program folder in for the installed one and clears what an interrupted swap left
 * behind. Every move is a rename beside the installation, followed by a flush of the parent
 * folder. switch_in_folder first tries one exchange of names and otherwise moves the installation
 * to the old folder and the staged one in. recover_interrupted_switch handles the state between
 * those two renames.
 */
#include "fs/folder_replace.h"

#include "errors/command_error.h"
#include "errors/os_error.h"
#include "fs/robust_fs.h"
#include "platform/folder_swap.h"

#include <cerrno>

namespace brimvale {

namespace fs = std::filesystem;

namespace {

fs::path with_suffix(const fs::path& install, const char* suffix) {
  fs::path p = install;
  p += suffix;
  return p;
}

// symlink_status counts a link as present even when it dangles, and a status error counts as
// absent.
bool exists_no_follow(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// Clean-up failures are swallowed here, unlike the removal before the renames, which throws.
void remove_quietly(const fs::path& p, Clock& clock) {
  try {
    remove_path_robust(p, clock);
  } catch (const CommandError&) {
    // A leftover folder is cleared again on the next run.
  }
}

// Flushing the parent folder makes the renames durable; a failed flush is ignored.
void sync_parent(const fs::path& install) { (void)platform::sync_folder(install.parent_path()); }

}  // namespace

fs::path partial_folder_for(const fs::path& install) { return with_suffix(install, ".brimvale-partial"); }
fs::path old_folder_for(const fs::path& install) { return with_suffix(install, ".brimvale-old"); }

void recover_interrupted_switch(const fs::path& install, Clock& clock) {
  const fs::path old = old_folder_for(install);
  // Only an old folder with no installation beside it is moved back; when both exist, the old one
  // is a leftover and is removed below.
  if (exists_no_follow(old) && !exists_no_follow(install)) {
    // The switch stopped between its two renames: the old folder is the installation.
    if (auto ec = platform::rename_no_replace(old, install)) throw os_error(ec);
    sync_parent(install);
  }
  if (exists_no_follow(old)) remove_quietly(old, clock);
  const fs::path partial = partial_folder_for(install);
  if (exists_no_follow(partial)) remove_quietly(partial, clock);
}

void switch_in_folder(const fs::path& staged, const fs::path& install, Clock& clock) {
  if (!exists_no_follow(install)) {
    if (auto ec = platform::rename_no_replace(staged, install)) throw os_error(ec);
    sync_parent(install);
    return;
  }
  const auto exchanged = platform::exchange_paths(staged, install);
  if (!exchanged) {
    sync_parent(install);
    remove_quietly(staged, clock);  // now the previous installation
    return;
  }
  // Invalid-argument and not-supported are the only codes that fall back to two renames; any other
  // exchange error is thrown at once.
  if (exchanged != std::errc::invalid_argument && exchanged != std::errc::function_not_supported)
    throw os_error(exchanged);
  const fs::path old = old_folder_for(install);
  // A leftover old folder must go first because rename_no_replace refuses an existing target, and
  // a failure here is thrown before anything moves.
  if (exists_no_follow(old)) remove_path_robust(old, clock);
  if (auto ec = platform::rename_no_replace(install, old)) throw os_error(ec);
  if (auto ec = platform::rename_no_replace(staged, install)) {
    // Put the previous installation back; the staged copy never moved.
    if (auto back = platform::rename_no_replace(old, install))
      throw CommandError::io("Could not restore the previous installation at " + install.string() + ": " +
                             back.message());
    sync_parent(install);
    throw os_error(ec);
  }
  sync_parent(install);
  remove_quietly(old, clock);
}

}  // namespace brimvale
