#include "commands/game_folder_commands.h"

#include "commands/command_table.h"
#include "services/wow_version.h"

namespace brimvale {

using nlohmann::ordered_json;

void register_game_folder_commands(CommandTable& table, AppContext& app) {
  table.add({"check_wow_version", Mode::Sync, {arg("filePath", ArgType::String)}, [](const Args& a) {
               const auto version = check_wow_version(a.str("filePath"));
               return version ? ordered_json(*version) : ordered_json(nullptr);
             }});
  register_undo_commands(table, app);
  register_permission_commands(table, app);
}

}  // namespace brimvale
