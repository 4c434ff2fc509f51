#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brimvale {

class Clock;
class UserData;

struct StagedAddonFolders {
  std::string undo_id;
  std::vector<std::string> folders;  // names actually moved, in the order they were moved
};

struct RestoredAddonFolders {
  std::vector<std::string> restored;
  std::vector<std::string> skipped;  // a folder of that name was installed again meanwhile
};

// 1 to 64 ASCII letters, digits and '-'.
bool is_valid_undo_id(std::string_view id);

// Undoable addon removal: folders are moved out of AddOns into a batch under
// Interface/.brimvale-undo/<undoId> and later restored or purged. A batch records nothing
// but its folders; its age is the Unix time in milliseconds at the front of its id.
// Every operation first checks `addons_dir` (allowed root, an Interface/AddOns folder of a
// game installation). Errors are CommandError.
class AddonUndo {
public:
  static constexpr std::int64_t kStaleAfterMs = 30000;

  // `clock` stamps new batches, tells their ages and paces the retries of folder moves.
  AddonUndo(const UserData& user_data, Clock& clock);

  // Moves the named folders (unsafe names and duplicates dropped, missing ones skipped) into
  // a new batch. On failure, or when nothing was moved, the moved folders go back and the
  // batch is removed.
  StagedAddonFolders stage(std::string_view addons_dir, const std::vector<std::string>& folder_names) const;
  // Moves a batch's folders back, skipping names that exist in AddOns again, then removes
  // the batch. An unknown batch gives two empty lists.
  RestoredAddonFolders restore(std::string_view addons_dir, std::string_view undo_id) const;
  // Removes one batch; an invalid id is ignored.
  void purge(std::string_view addons_dir, std::string_view undo_id) const;
  // Removes every batch that is not in `keep_ids`, and kept ones older than 30 s.
  void purge_stale(std::string_view addons_dir, const std::vector<std::string>& keep_ids) const;

private:
  const UserData& user_data_;
  Clock& clock_;
};

}  // namespace brimvale
