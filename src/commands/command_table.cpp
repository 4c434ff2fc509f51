/*
 * Builds the full command table by calling each area's AppContext registration in turn.
 */
#include "commands/command_table.h"

namespace brimvale {

CommandTable build_command_table(AppContext& app) {
  // A name registered by two areas makes add throw here, so the table is never built with a
  // duplicate.
  CommandTable table;
  register_settings_commands(table, app);
  register_credentials_commands(table, app);
  register_devlog_commands(table, app);
  register_game_folder_commands(table, app);
  register_http_commands(table, app);
  register_files_commands(table, app);
  register_toc_commands(table, app);
  register_shell_commands(table, app);
  register_game_commands(table, app);
  register_github_commands(table, app);
  register_curseforge_commands(table, app);
  return table;
}

}  // namespace brimvale
