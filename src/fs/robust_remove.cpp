/*
 * Deletes items so that they leave their name at once and are removed later. remove_path_robust
 * renames the item to a name from trash_name_for, then collect_trash hands it and every older
 * trash entry beside it to TrashRemovals. TrashRemovals removes each entry on a detached thread
 * and counts them for wait_for_trash_removals. When no rename succeeds, the item is removed in
 * place through direct attempts, a by-hand walk and the platform's forced removal, and a last
 * failure becomes an error naming the blocker.
 */
#include "errors/command_error.h"
#include "fs/paths.h"
#include "fs/robust_fs.h"
#include "platform/file_attributes.h"
#include "platform/file_locks.h"
#include "util/backoff.h"
#include "util/clock.h"
#include "util/strings.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace brimvale {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The usual per-name limit in bytes, which trash_name_for stays within.
constexpr size_t kMaxNameBytes = 255;

bool path_exists(const fs::path& p) {
  std::error_code ec;
  // symlink_status makes a dangling link count as present, so it still gets deleted.
  return fs::exists(fs::symlink_status(p, ec));
}

// Counts running background removals so that tests and shutdown can wait for them. Never
// destroyed: a detached removal may still finish while the program exits.
class TrashRemovals {
public:
  // The count is raised before the thread exists, so wait_idle cannot return between this call and
  // the thread's work.
  void start(fs::path trash) {
    {
      std::lock_guard lock(mutex_);
      ++running_;
    }
    try {
      std::thread([this, trash = std::move(trash)] {
        remove_now(trash);
        finish();
      }).detach();
    } catch (const std::system_error&) {
      finish();  // no thread: the next deletion in this folder tries again
    }
  }

  void wait_idle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return running_ == 0; });
  }

private:
  static void remove_now(const fs::path& trash) {
    std::error_code ec;
    fs::remove_all(trash, ec);  // removes links, never follows them
    if (ec) fs::remove(trash, ec);
  }

  void finish() {
    std::lock_guard lock(mutex_);
    if (--running_ == 0) idle_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable idle_;
  int running_ = 0;
};

TrashRemovals& trash_removals() {
  static auto* removals = new TrashRemovals();
  return *removals;
}

// Starts background removal of `trash` and of every older trash entry beside it.
void collect_trash(const fs::path& trash) {
  // The set holds each path once; the new trash entry itself also matches the prefix in the
  // listing.
  std::set<fs::path> targets{trash};
  std::error_code ec;
  for (fs::directory_iterator it(trash.parent_path(), ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (it->path().filename().string().starts_with(paths::kTrashPrefix)) targets.insert(it->path());
  }
  for (const auto& target : targets) trash_removals().start(target);
}

bool rename_to(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return !ec;
}

// Depth first; links and unlistable entries are removed as files. Stops at the first failure.
bool remove_tree_by_hand(const fs::path& path) {
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  // A missing item counts as removed, so an item that disappears meanwhile is no failure.
  if (!fs::exists(status)) return true;
  if (fs::is_directory(status)) {
    std::vector<fs::path> children;
    fs::directory_iterator it(path, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) children.push_back(it->path());
    // When the listing fails no child is touched, and the removal below then fails on a non-empty
    // folder.
    if (!ec) {
      for (const auto& child : children) {
        if (!remove_tree_by_hand(child)) return false;
      }
    }
  }
  fs::remove(path, ec);
  return !ec || ec == std::errc::no_such_file_or_directory;
}

bool direct_attempt(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  if (ec) {
    std::error_code file_ec;
    fs::remove(path, file_ec);
    // A missing item after the single-item fallback is success; otherwise the answer is whether
    // anything is still there.
    if (file_ec == std::errc::no_such_file_or_directory) return true;
  }
  return !path_exists(path);
}

CommandError blocked_deletion(const fs::path& path) {
  const std::string text = paths::path_text(path);
  // Checked in this order: read-only first, then a held regular file, otherwise unknown.
  if (platform::is_marked_read_only(path)) {
    return CommandError("EPERM", "Cannot delete " + text +
                                     ": the folder or a file inside it is read-only. Remove the read-only "
                                     "attribute and retry.")
        .with_blocker(text, "read-only");
  }
  std::error_code ec;
  if (fs::is_regular_file(fs::symlink_status(path, ec)) && platform::is_file_locked(path)) {
    return CommandError("ELOCKED", "Cannot delete " + text + ": the file is open or locked by another process.")
        .with_blocker(text, "locked");
  }
  return CommandError("EPERM", "Failed to delete " + text + ": permission denied or protected.")
      .with_blocker(text, "unknown");
}

}  // namespace

std::string trash_name_for(const fs::path& path, long long unix_ms) {
  const fs::path name_part = paths::without_trailing_separators(path).filename();
  const std::u8string u8 = name_part.u8string();
  std::string name(reinterpret_cast<const char*>(u8.data()), u8.size());
  if (name.empty() || !util::is_valid_utf8(name)) name = "item";
  const std::string suffix = "-" + std::to_string(unix_ms);
  // Worked example: with unix_ms 1234 the suffix "-1234" takes 5 bytes, so room is 250 minus the
  // prefix length.
  const size_t room = kMaxNameBytes - paths::kTrashPrefix.size() - suffix.size();
  if (name.size() > room) {
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // keep whole characters
    name.resize(cut);
  }
  return std::string(paths::kTrashPrefix) + name + suffix;
}

void wait_for_trash_removals() { trash_removals().wait_idle(); }

void remove_path_robust(const fs::path& raw_path, Clock& clock) {
  const fs::path path = paths::without_trailing_separators(raw_path);
  if (!path_exists(path)) return;

  // A bare root has no relative part, so the path itself serves as the folder for the trash name.
  const fs::path parent = path.has_relative_path() ? path.parent_path() : path;
  const fs::path trash = parent / trash_name_for(path, clock.unix_time_ms());
  // The trash name lies in the same folder, so the rename stays on one volume.
  bool renamed = rename_to(path, trash);
  if (!renamed) {
    platform::clear_attributes(path, true);
    clock.sleep_for(150ms);
    renamed = rename_to(path, trash);
  }
  if (renamed) {
    // The name is free as soon as the rename succeeds; the actual removal runs in the background.
    collect_trash(trash);
    return;
  }

  // Three direct attempts, clearing attributes and waiting longer after each, the last one
  // included.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (direct_attempt(path)) return;
    platform::clear_attributes(path, true);
    clock.sleep_for(linear_backoff(200ms, attempt));
  }
  // Its result is not used; the existence check below decides.
  remove_tree_by_hand(path);
  if (!path_exists(path)) return;
  platform::force_remove_tree(path);
  if (!path_exists(path)) return;
  throw blocked_deletion(path);
}

void clear_attributes(const fs::path& path, bool recursive) noexcept { platform::clear_attributes(path, recursive); }
bool is_marked_read_only(const fs::path& path) noexcept { return platform::is_marked_read_only(path); }
bool is_file_locked(const fs::path& path) noexcept { return platform::is_file_locked(path); }
bool is_lock_or_permission_error(const std::error_code& ec) noexcept {
  return platform::is_lock_or_permission_error(ec);
}

}  // namespace brimvale
