/*
 * Backs the permission commands. Each entry point checks its raw path with AllowedPath::check, and
 * the AddOns commands also require a game root, before detecting locked files, clearing attributes
 * or taking ownership. addons_write_test creates the AddOns folder, removes earlier test files,
 * then writes and deletes a fresh one, reporting a write failure in a WriteTestResult rather than
 * throwing. fix_addons_folder_permissions runs that test again after granting access.
 */
#include "fs/permissions.h"
#include "fs/file_io.h"

#include "errors/command_error.h"
#include "errors/os_error.h"
#include "fs/paths.h"
#include "fs/robust_fs.h"
#include "platform/file_attributes.h"
#include "platform/ownership.h"
#include "util/clock.h"
#include "util/strings.h"

#include <algorithm>
#include <chrono>

namespace brimvale {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The file is marked hidden before removal and a failed removal is ignored, so a file that stays
// behind stays hidden.
void hide_and_delete_file(const fs::path& p) {
  platform::set_hidden(p);
  std::error_code ec;
  fs::remove(p, ec);
}

}  // namespace

std::vector<std::string> detect_locked_files(const fs::path& folder) {
  std::vector<std::string> locked;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code type_ec;
    // Using symlink_status skips links, so only real regular files are tested; a status error also
    // skips the entry.
    if (!fs::is_regular_file(it->symlink_status(type_ec))) continue;
    const std::string name = it->path().filename().string();
    // Names that are not valid UTF-8 are left out of the result.
    if (!util::is_valid_utf8(name)) continue;
    if (is_file_locked(it->path())) locked.push_back(name);
  }
  return locked;
}

WriteTestResult addons_write_test(const fs::path& game_dir, Clock& clock) {
  const fs::path addons = paths::addons_dir_for_game(game_dir);
  // A read-only mark is reported as a failed result, not thrown, before anything is created.
  if (platform::is_marked_read_only(addons)) {
    return {false, "AddOns folder is read-only (" + paths::path_text(addons) + ")"};
  }
  std::error_code ec;
  fs::create_directories(addons, ec);
  if (ec) throw os_error(ec);

  for (fs::directory_iterator it(addons, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Entries with the write-test prefix and more than 21 characters count as earlier test files
    // and are removed.
    if (name.size() > 21 && name.starts_with(paths::kWriteTestPrefix)) hide_and_delete_file(it->path());
  }

  // Appending the current Unix time in milliseconds gives each run its own file name.
  const fs::path test_file = addons / (std::string(paths::kWriteTestPrefix) + std::to_string(clock.unix_time_ms()));
  WriteTestResult result{true, std::nullopt};
  try {
    file_io::write_file(test_file, "write-test");
  } catch (const CommandError& e) {
    // A failed write becomes the result's message instead of an exception.
    result = {false, e.message()};
  }
  // The test file is removed whether or not the write succeeded.
  hide_and_delete_file(test_file);
  return result;
}

std::optional<std::string> validated_grant_user_name(const std::optional<std::string>& raw) {
  if (!raw) return std::nullopt;
  std::string name = util::trim(*raw);
  // Accepts 1 to 64 characters after trimming, each an ASCII letter, digit, space, hyphen, dot or
  // underscore; anything else gives no name, and so no user grant.
  if (name.empty() || name.size() > 64) return std::nullopt;
  const bool ok = std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
           c == '.' || c == '_';
  });
  if (!ok) return std::nullopt;
  return name;
}

// Ownership is taken before any grant. The user grant is added only when asked for and the
// environment's user name passes validation. Attributes are cleared last with the flag true, where
// the single-file command passes false.
void take_ownership_and_grant(const fs::path& path, bool grant_to_user) {
  platform::take_ownership(path);
  platform::grant_full_control_to_administrators(path);
  if (grant_to_user) {
    if (auto user = validated_grant_user_name(platform::user_name_from_environment())) {
      platform::grant_full_control_to_user(path, *user);
    }
  }
  platform::clear_attributes(path, true);
}

std::vector<std::string> detect_locked_files_command(std::string_view folder_path, const UserData& user_data) {
  return detect_locked_files(paths::AllowedPath::check(folder_path, user_data));
}

WriteTestResult check_addons_folder_writable(std::string_view game_dir, const UserData& user_data, Clock& clock) {
  const auto game = paths::AllowedPath::check(game_dir, user_data);
  // The result is discarded: the call only throws when no game root lies above the path.
  paths::require_game_root(game);
  return addons_write_test(game, clock);
}

void fix_file_permissions(std::string_view file_path, const UserData& user_data) {
  platform::clear_attributes(paths::AllowedPath::check(file_path, user_data), false);
}

void force_fix_permissions(std::string_view folder_path, const UserData& user_data) {
  take_ownership_and_grant(paths::AllowedPath::check(folder_path, user_data), false);
}

WriteTestResult fix_addons_folder_permissions(std::string_view game_dir, const UserData& user_data, Clock& clock) {
  const auto game = paths::AllowedPath::check(game_dir, user_data);
  paths::require_game_root(game);
  const fs::path addons = paths::addons_dir_for_game(game);
  std::error_code ec;
  fs::create_directories(addons, ec);
  if (ec) throw os_error(ec);
  take_ownership_and_grant(addons, true);
  // A half-second pause separates the ownership change from the write test that follows.
  clock.sleep_for(500ms);
  return addons_write_test(game, clock);
}

}  // namespace brimvale
