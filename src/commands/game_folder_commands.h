#pragma once
#include "app/app_context.h"
#include "bridge/command_table.h"

// The game-folder area registers its commands from three files; command_table.cpp only
// calls register_game_folder_commands.
namespace brimvale {

void register_undo_commands(CommandTable& table, AppContext& app);
void register_permission_commands(CommandTable& table, AppContext& app);

}  // namespace brimvale
