/*
 * Declares one registration function per command area, each taking the table plus only the
 * services that area uses. The services are forward-declared because the header passes them only
 * by reference, so including it does not pull in the service headers.
 */
#pragma once
#include "bridge/command_table.h"

// Each command area registers its own commands and receives only the services it uses; the
// composition root (app/) hands them in.
namespace brimvale {

// Forward declarations are enough for the reference parameters below; the definitions are needed
// only by the area files that call members.
class AddonUndo;
class Clock;
class CredentialStore;
class DesktopShell;
class DevLog;
class EventHub;
class GameMonitor;
class HttpProxy;
class Installer;
class ProgramExit;
class Updater;
struct SetupUiState;
struct StartupRecord;
struct UpdateState;
class SettingsStore;
class UserData;
class ZipDownloader;
struct BuildConfig;
namespace github {
class GitHubClient;
}
namespace curseforge {
class CurseForgeClient;
}

// These functions share their names with the AppContext-taking ones in commands/command_table.h.
// They are separate overloads, and the argument types pick which one a call reaches.
void register_settings_commands(CommandTable& table, SettingsStore& settings, const DevLog& dev_log,
                                const UserData& user_data, const BuildConfig& config);
void register_credentials_commands(CommandTable& table, CredentialStore& credentials);
void register_devlog_commands(CommandTable& table, DevLog& dev_log);
// The game-folder area: executable versions, undo staging and folder permissions.
void register_game_folder_commands(CommandTable& table, AddonUndo& undo, const UserData& user_data, Clock& clock);
void register_undo_commands(CommandTable& table, AddonUndo& undo);
void register_permission_commands(CommandTable& table, const UserData& user_data, Clock& clock);
void register_http_commands(CommandTable& table, HttpProxy& proxy, ZipDownloader& downloads, EventHub& events);
void register_files_commands(CommandTable& table, const UserData& user_data, Clock& clock);
void register_toc_commands(CommandTable& table, const UserData& user_data, Clock& clock);
void register_shell_commands(CommandTable& table, DesktopShell& shell, const UserData& user_data);
void register_game_commands(CommandTable& table, GameMonitor& monitor);
void register_github_commands(CommandTable& table, github::GitHubClient& github);
void register_curseforge_commands(CommandTable& table, curseforge::CurseForgeClient& curseforge);
// Settings backups: the save dialog, the user data folder for scratch space, export progress.
void register_backup_commands(CommandTable& table, DesktopShell& shell, const UserData& user_data, EventHub& events,
                              Clock& clock);
// Storage commands get the user data folder and the clock, the same two services as the files and
// table-of-contents areas.
void register_storage_commands(CommandTable& table, const UserData& user_data, Clock& clock);
// The updater and installer areas get ProgramExit, so their commands can end the program.
void register_updater_commands(CommandTable& table, Updater& updater, UpdateState& state, ProgramExit& exit,
                               const StartupRecord& startup);
void register_installer_commands(CommandTable& table, Installer& installer, const SetupUiState& setup,
                                 ProgramExit& exit);

}  // namespace brimvale
