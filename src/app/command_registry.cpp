/*
 * Builds the command table by letting each command area register its commands with references to
 * the services held in the AppContext, so the table must not outlive the context it was built
 * from.
 */
#include "app/command_registry.h"

#include "commands/command_areas.h"

namespace brimvale {

CommandTable build_command_table(AppContext& app) {
  CommandTable table;
  register_settings_commands(table, app.settings, app.dev_log, app.user_data, app.config);
  register_credentials_commands(table, app.credentials);
  register_devlog_commands(table, app.dev_log);
  register_game_folder_commands(table, app.addon_undo, app.user_data, app.clock);
  register_http_commands(table, app.http_proxy, app.zip_downloader, app.events);
  register_files_commands(table, app.user_data, app.clock);
  register_toc_commands(table, app.user_data, app.clock);
  register_shell_commands(table, app.shell, app.user_data);
  register_game_commands(table, app.game_monitor);
  register_github_commands(table, app.github);
  register_curseforge_commands(table, app.curseforge);
  register_backup_commands(table, app.shell, app.user_data, app.events, app.clock);
  register_storage_commands(table, app.user_data, app.clock);
  // The updater and installer areas receive program_exit, through which their commands ask the
  // program to end; main and run_invoke set its handler only after this table is built.
  register_updater_commands(table, app.updater, app.update_state, app.program_exit, app.startup);
  register_installer_commands(table, app.installer, app.setup_ui, app.program_exit);
  return table;
}

}  // namespace brimvale
