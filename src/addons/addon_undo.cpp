/*
 * Moves addon folders out of an AddOns folder into a batch folder under the undo root, and later
 * moves them back or deletes the batch. Each public call first validates the AddOns path and
 * derives the undo root from it. Batch paths are built from an id and checked as text to lie
 * inside that root. Moves and removals go through move_dir_with_retry and remove_path_robust with
 * the injected clock. purge_stale reads a batch's creation time back from the digits at the front
 * of its name.
 */
#include "addons/addon_undo.h"

#include "errors/command_error.h"
#include "errors/os_error.h"
#include "fs/paths.h"
#include "fs/robust_fs.h"
#include "platform/file_attributes.h"
#include "util/clock.h"
#include "util/strings.h"
#include "util/uuid.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <optional>

namespace brimvale {

namespace fs = std::filesystem;

namespace {

// The validated AddOns folder and the undo root that paths::undo_root_for derives from it;
// check_addons_dir fills both.
struct UndoPlace {
  fs::path addons;
  fs::path undo_root;
};

UndoPlace check_addons_dir(std::string_view raw, const UserData& user_data) {
  UndoPlace place;
  place.addons = paths::validate_addons_dir(paths::AllowedPath::check(raw, user_data));
  place.undo_root = paths::undo_root_for(place.addons);
  return place;
}

// Containment is decided on the path text through paths::is_within.
bool within(const fs::path& child, const fs::path& root) {
  return paths::is_within(paths::path_text(child), paths::path_text(root));
}

// Throws invalid_path for an id that would land outside the undo root, before anything under it is
// created or read.
fs::path batch_path(const UndoPlace& place, std::string_view undo_id) {
  const fs::path batch = place.undo_root / paths::from_text(undo_id);
  if (!within(batch, place.undo_root)) throw CommandError::invalid_path("Invalid undo batch path");
  return batch;
}

// symlink_status makes a link count as present even when its target is missing; a status error
// reads as absent.
bool exists_no_follow(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// A real folder (not a link) and its name as text.
struct FolderEntry {
  std::string name;
  fs::path path;
};

// Lists the real sub-folders of `dir`; names that are not UTF-8 are left out unless
// `any_name` (then they appear lossily). Nothing when `dir` does not exist; other listing
// failures are converted.
std::optional<std::vector<FolderEntry>> list_folders(const fs::path& dir, bool any_name) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  // Only a missing folder gives nothing; any other open error skips the loop and is thrown below.
  if (ec == std::errc::no_such_file_or_directory) return std::nullopt;
  std::vector<FolderEntry> out;
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code type_ec;
    // symlink_status keeps links to folders out of the list, so restore and purge_stale handle
    // only real directories.
    if (!fs::is_directory(it->symlink_status(type_ec))) continue;
    const std::string name = it->path().filename().string();
    // The UTF-8 check runs on the native name, while the stored name is the text from
    // paths::path_text.
    if (!util::is_valid_utf8(name) && !any_name) continue;
    out.push_back({paths::path_text(it->path().filename()), it->path()});
  }
  if (ec) throw os_error(ec);
  return out;
}

// The number before the first '-' (an optional leading '+'), when it is one.
std::optional<std::uint64_t> batch_time_ms(std::string_view name) {
  // Example: "12345-ab" gives 12345 and "+7-x" gives 7; a name with no '-' is parsed whole, and
  // "abc-1" or a value beyond 64 bits gives nothing. The '+' is stripped by hand because
  // from_chars does not accept it.
  std::string_view digits = name.substr(0, name.find('-'));
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (err != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

// Only letters, digits and '-' are allowed, so an id holds neither a separator nor a dot and names
// a single entry directly under the undo root.
bool is_valid_undo_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
}

AddonUndo::AddonUndo(const UserData& user_data, Clock& clock) : user_data_(user_data), clock_(clock) {}

StagedAddonFolders AddonUndo::stage(std::string_view addons_dir, const std::vector<std::string>& folder_names) const {
  const UndoPlace place = check_addons_dir(addons_dir, user_data_);

  std::vector<std::string> names;
  for (const auto& name : folder_names) {
    if (paths::is_safe_folder_name(name)) names.push_back(name);
  }
  // Sorting and then unique removes duplicates and fixes the move order; the returned list follows
  // this sorted order.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  if (names.empty()) throw CommandError("INVALID_FOLDERS", "No valid addon folders to stage");

  // The id starts with the creation time in milliseconds, which purge_stale later parses back to
  // judge the batch's age.
  const std::string undo_id = std::to_string(clock_.unix_time_ms()) + "-" + util::uuid_v4().substr(0, 8);
  const fs::path batch = batch_path(place, undo_id);
  std::error_code ec;
  fs::create_directories(batch, ec);
  if (ec) throw os_error(ec);
  platform::set_hidden(place.undo_root);

  std::vector<std::string> moved;
  std::optional<CommandError> failure;
  for (const auto& name : names) {
    const fs::path source = place.addons / paths::from_text(name);
    const fs::path destination = batch / paths::from_text(name);
    // Missing names are skipped silently rather than counted as failures.
    if (!within(source, place.addons) || !within(destination, batch) || !exists_no_follow(source)) continue;
    try {
      move_dir_with_retry(source, destination, clock_);
      moved.push_back(name);
    } catch (const CommandError& e) {
      failure = e;
      // Stops at the first failed move, so later names are not tried.
      break;
    }
  }
  if (!failure && moved.empty()) failure = CommandError::not_found("No addon folders were found to delete");
  if (failure) {
    bool all_back = true;
    // Moves back in reverse order; a failed move back is recorded but does not stop the others.
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
      try {
        move_dir_with_retry(batch / paths::from_text(*it), place.addons / paths::from_text(*it), clock_);
      } catch (const CommandError&) {
        all_back = false;
      }
    }
    // A folder that could not go back stays in the batch rather than being deleted with it.
    if (all_back) {
      try {
        remove_path_robust(batch, clock_);
      } catch (const CommandError&) {
      }
    }
    // The original move error is rethrown, even when rolling back also failed.
    throw *failure;
  }
  return {undo_id, moved};
}

RestoredAddonFolders AddonUndo::restore(std::string_view addons_dir, std::string_view undo_id) const {
  const UndoPlace place = check_addons_dir(addons_dir, user_data_);
  // The id is checked before any batch path is built from it.
  if (!is_valid_undo_id(undo_id)) throw CommandError("INVALID_UNDO_ID", "Invalid undo id");
  const fs::path batch = batch_path(place, undo_id);

  RestoredAddonFolders result;
  const auto entries = list_folders(batch, false);
  // A batch that does not exist gives empty restored and skipped lists.
  if (!entries) return result;
  for (const auto& entry : *entries) {
    if (!paths::is_safe_folder_name(entry.name)) continue;
    const fs::path destination = place.addons / paths::from_text(entry.name);
    // A name that exists in AddOns again is skipped; its copy stays in the batch and is deleted
    // when the batch is removed below.
    if (!within(entry.path, batch) || !within(destination, place.addons) || exists_no_follow(destination)) {
      result.skipped.push_back(entry.name);
      continue;
    }
    move_dir_with_retry(entry.path, destination, clock_);  // on failure the batch stays for another try
    result.restored.push_back(entry.name);
  }
  try {
    // Removal errors are ignored, so restore still reports what it moved even if the batch folder
    // remains.
    remove_path_robust(batch, clock_);
  } catch (const CommandError&) {
  }
  return result;
}

void AddonUndo::purge(std::string_view addons_dir, std::string_view undo_id) const {
  const UndoPlace place = check_addons_dir(addons_dir, user_data_);
  // Unlike restore, an invalid id returns quietly; errors from removing a valid batch still
  // propagate.
  if (!is_valid_undo_id(undo_id)) return;
  const fs::path batch = place.undo_root / paths::from_text(undo_id);
  if (within(batch, place.undo_root)) remove_path_robust(batch, clock_);
}

void AddonUndo::purge_stale(std::string_view addons_dir, const std::vector<std::string>& keep_ids) const {
  std::vector<std::string> keep;
  for (const auto& id : keep_ids) {
    if (is_valid_undo_id(id)) keep.push_back(id);
  }
  const UndoPlace place = check_addons_dir(addons_dir, user_data_);
  // any_name is true, so batches with non-UTF-8 names are listed too; their lossy names match no
  // kept id and are removed.
  const auto entries = list_folders(place.undo_root, true);
  if (!entries) return;
  const std::int64_t now = clock_.unix_time_ms();
  for (const auto& entry : *entries) {
    // Ids not in the keep list are removed whatever their age.
    bool remove = std::find(keep.begin(), keep.end(), entry.name) == keep.end();
    // A kept batch is also removed once its stamp is more than kStaleAfterMs behind now; for
    // example, now 100000 and stamp 60000 give 40000 > 30000. The now > made test keeps the
    // unsigned subtraction from wrapping for a future stamp, and names without a leading number
    // are judged by the keep list only.
    if (const auto made = batch_time_ms(entry.name); made && now > 0 && static_cast<std::uint64_t>(now) > *made &&
                                                     static_cast<std::uint64_t>(now) - *made > kStaleAfterMs) {
      remove = true;
    }
    if (!remove || !within(entry.path, place.undo_root)) continue;
    try {
      // Each failure is ignored, so one batch that cannot be removed does not stop the rest.
      remove_path_robust(entry.path, clock_);
    } catch (const CommandError&) {
    }
  }
}

}  // namespace brimvale
