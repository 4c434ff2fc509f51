#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brimvale {

// The part of a server entry that decides where and how its realmlist is written.
struct ServerLaunchData {
  std::optional<std::string> dir;        // s_dir: the client's game folder
  std::optional<std::string> version;    // s_version: client kind, e.g. "wotlk", "mop", "tbc-classic"
  std::optional<std::string> realmlist;  // s_realmlist: the server address
};

// A realmlist or portal address the client files can hold: a host name or IP address with an
// optional port, blanks around it allowed. Anything else (a line break, a quote) would add
// lines of its own to realmlist.wtf or Config.wtf.
bool is_valid_server_address(std::string_view address);

// Points the client at the server (realmlist files), backs up Config.wtf and starts the
// client. Throws CommandError: INVALID_PATH, INVALID_INPUT (an address that is not a host
// and port), NOT_FOUND, WINE_MISSING, LAUNCH_FAILED.
// A realmlist that cannot be written is reported on standard error; the client still starts.
void launch_exe(std::string_view exe_path, const std::optional<ServerLaunchData>& server);

// Starts an existing client executable as an independent process.
// Throws CommandError NOT_FOUND "Executable file not found.", WINE_MISSING or LAUNCH_FAILED.
void start_client(const std::filesystem::path& exe);

// Puts back WTF/Config.wtf from the Config.wtf.backup that the launch made, then removes
// the backup. Failures are ignored: the game keeps whatever configuration it has.
void restore_config_backup(const std::filesystem::path& exe);

// Writes the address into the files the client kind reads (nothing for classic clients or a
// blank address). Throws CommandError (operating-system conversion) on failure.
void write_realmlist_files(const std::filesystem::path& game_dir, std::string_view kind, const std::string& address);

// Config.wtf text with earlier portal lines (and, when asked, realmlist lines) dropped,
// trailing empty lines removed and the portal line for `address` appended.
std::string with_portal_line(std::string_view config_text, const std::string& address, bool drop_realmlist);

}  // namespace brimvale
