#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Write tests, lock detection and permission repairs for game folders. Repairs go through
// the platform's ownership and access functions; their failures are ignored because the
// following write test tells whether the repair helped.
namespace brimvale {

class Clock;
class UserData;

struct WriteTestResult {
  bool writable = false;
  std::optional<std::string> error;
};

// Names of the regular files directly in `folder` that another process holds (names that
// are not UTF-8 are left out). An unreadable or missing folder gives an empty list.
std::vector<std::string> detect_locked_files(const std::filesystem::path& folder);

// Writes and deletes a small test file in <game>/Interface/AddOns (created when missing;
// a failure to create it is the only CommandError). Old test files are removed first.
// A folder marked read-only is reported without writing anything. The test file is named
// after the time of `clock`.
WriteTestResult addons_write_test(const std::filesystem::path& game_dir, Clock& clock);

// The account name to grant access to: trimmed, 1 to 64 ASCII letters, digits, spaces,
// '-', '.' or '_'. Anything else gives nothing, so a name can never add tool arguments.
std::optional<std::string> validated_grant_user_name(const std::optional<std::string>& raw);

// Takes ownership of the tree, grants full control to administrators and, when asked, to
// the signed-in user, then clears attributes. Never fails.
void take_ownership_and_grant(const std::filesystem::path& path, bool grant_to_user);

// The commands' checks and steps, each taking the raw path argument.
std::vector<std::string> detect_locked_files_command(std::string_view folder_path, const UserData& user_data);
WriteTestResult check_addons_folder_writable(std::string_view game_dir, const UserData& user_data, Clock& clock);
void fix_file_permissions(std::string_view file_path, const UserData& user_data);
void force_fix_permissions(std::string_view folder_path, const UserData& user_data);
WriteTestResult fix_addons_folder_permissions(std::string_view game_dir, const UserData& user_data, Clock& clock);

}  // namespace brimvale
