/*
 * Registers the folder and file permission commands, all of them Sync. The two addons-folder
 * commands share write_test_json, so each replies with {writable, error}, where error is null when
 * no error text was returned. The single-file fix and the forced folder fix reply with null. The
 * locked-files scan replies with whatever detect_locked_files_command returns, converted to JSON.
 */
#include "commands/command_areas.h"
#include "fs/permissions.h"
#include "fs/user_data.h"

namespace brimvale {

using nlohmann::ordered_json;

namespace {

// Keeps key order fixed as writable then error, and turns an absent error into an explicit null
// instead of leaving the key out.
ordered_json write_test_json(const WriteTestResult& r) {
  return ordered_json{{"writable", r.writable}, {"error", r.error ? ordered_json(*r.error) : ordered_json(nullptr)}};
}

}  // namespace

void register_permission_commands(CommandTable& table, const UserData& user_data, Clock& clock) {
  table.add({"detect_locked_files", Mode::Sync, {arg("folderPath", ArgType::String)}, [&user_data](const Args& a) {
               return ordered_json(detect_locked_files_command(a.str("folderPath"), user_data));
             }});
  table.add({"check_addons_folder_writable",
             Mode::Sync,
             {arg("gameDir", ArgType::String)},
             [&user_data, &clock](const Args& a) {
               return write_test_json(check_addons_folder_writable(a.str("gameDir"), user_data, clock));
             }});
  table.add({"fix_addons_folder_permissions",
             Mode::Sync,
             {arg("gameDir", ArgType::String)},
             [&user_data, &clock](const Args& a) {
               // The fix returns the same WriteTestResult type as the check, so both commands
               // reply in the same shape.
               return write_test_json(fix_addons_folder_permissions(a.str("gameDir"), user_data, clock));
             }});
  table.add({"fix_file_permissions",
             Mode::Sync,
             {arg("filePath", ArgType::String)},
             [&user_data](const Args& a) -> ordered_json {
               fix_file_permissions(a.str("filePath"), user_data);
               return nullptr;
             }});
  table.add({"force_fix_permissions",
             Mode::Sync,
             {arg("folderPath", ArgType::String)},
             [&user_data](const Args& a) -> ordered_json {
               force_fix_permissions(a.str("folderPath"), user_data);
               return nullptr;
             }});
}

}  // namespace brimvale
