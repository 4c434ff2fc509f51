/*
 * Registers check_wow_version, which replies with the detected version string or null, then passes
 * the same table on to the undo and permission registrars so this area has a single entry point.
 */
#include "commands/command_areas.h"

#include "commands/command_areas.h"
#include "game/wow_version.h"

namespace brimvale {

using nlohmann::ordered_json;

void register_game_folder_commands(CommandTable& table, AddonUndo& undo, const UserData& user_data, Clock& clock) {
  table.add({"check_wow_version", Mode::Sync, {arg("filePath", ArgType::String)}, [](const Args& a) {
               const auto version = check_wow_version(a.str("filePath"));
               return version ? ordered_json(*version) : ordered_json(nullptr);
             }});
  register_undo_commands(table, undo);
  register_permission_commands(table, user_data, clock);
}

}  // namespace brimvale
