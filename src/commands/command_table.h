/*
 * Declares the function that builds the whole table from the application context, and the per-area
 * registrations it calls.
 */
#pragma once
#include "app/app_context.h"
#include "bridge/command_table.h"

namespace brimvale {

// The one place that lists every command area. Each area registers its own commands.
CommandTable build_command_table(AppContext& app);

// Each of these takes the whole AppContext. Overload resolution keeps them apart from the
// same-named, service-taking declarations in commands/command_areas.h.
void register_settings_commands(CommandTable& table, AppContext& app);
void register_credentials_commands(CommandTable& table, AppContext& app);
void register_devlog_commands(CommandTable& table, AppContext& app);
void register_game_folder_commands(CommandTable& table, AppContext& app);
void register_http_commands(CommandTable& table, AppContext& app);
void register_files_commands(CommandTable& table, AppContext& app);
void register_toc_commands(CommandTable& table, AppContext& app);
void register_shell_commands(CommandTable& table, AppContext& app);
void register_game_commands(CommandTable& table, AppContext& app);
void register_github_commands(CommandTable& table, AppContext& app);
void register_curseforge_commands(CommandTable& table, AppContext& app);

}  // namespace brimvale
