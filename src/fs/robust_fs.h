#pragma once
#include <filesystem>
#include <string>
#include <system_error>

// File operations that keep working when a game client, a scanner or an editor holds files,
// or when attributes were left behind: deletion through a trash rename with escalating
// fallbacks, folder moves with a copy fallback, and copies that never follow links.
// Shared by the file commands, downloads, undo staging and permission repairs. The waits
// between retries and the times in trash names come from the Clock passed in.
//
// Failures throw CommandError (operating-system conversion unless stated otherwise).
namespace brimvale {

class Clock;

// Deletes a file, link or folder tree; a missing path is success. First renames the item to
// a trash name in its own folder and removes it (and older trash there) in the background,
// so a listing never shows it again; when the rename is refused it retries, removes by hand
// and finally asks the platform to force it. Links inside the tree are removed, never
// followed. When everything fails the error carries `path` and `blockerType`:
//   EPERM  "read-only" - the item is marked read-only;
//   ELOCKED "locked"   - the item is a file another process holds;
//   EPERM  "unknown"   - anything else.
void remove_path_robust(const std::filesystem::path& path, Clock& clock);

// The name an item gets while it waits for removal: the trash prefix, its name ("item" when
// that is not UTF-8; shortened so the whole name fits a file name), "-" and `unix_ms`.
std::string trash_name_for(const std::filesystem::path& path, long long unix_ms);

// Waits until every background trash removal started so far has finished (tests, exit).
void wait_for_trash_removals();

// Moves a folder: rename, a retry after clearing attributes for access or sharing errors,
// then copy and robust removal of the source.
void move_dir_with_retry(const std::filesystem::path& source, const std::filesystem::path& destination, Clock& clock);

// Copies a file or folder tree over `destination` (which is removed first). Nothing happens
// when both name the same item; a folder cannot be copied into itself (IO_ERROR). A link
// given as `source` is copied as a link; links inside a folder are skipped. Never follows a
// link. A copy that fails half-way leaves what was already copied.
void copy_path(const std::filesystem::path& source, const std::filesystem::path& destination, Clock& clock);
// The folder part of copy_path: creates `destination`, copies folders and regular files.
void copy_dir_recursive(const std::filesystem::path& source, const std::filesystem::path& destination);

// Platform diagnoses, re-exported for the services that report blocked files.
void clear_attributes(const std::filesystem::path& path, bool recursive) noexcept;
bool is_marked_read_only(const std::filesystem::path& path) noexcept;
bool is_file_locked(const std::filesystem::path& path) noexcept;
bool is_lock_or_permission_error(const std::error_code& ec) noexcept;

}  // namespace brimvale
