/*
 * Prepares and starts a game client. launch_exe checks the executable, the server address and the
 * server's game folder, then the compatibility layer, before it writes the realmlist files, backs
 * up WTF/Config.wtf and starts the client. The client kind decides the files: a locale
 * realmlist.wtf, a portal line in Config.wtf, or both. Every path is checked with
 * paths::require_stays_inside before it is written. restore_config_backup reverses backup_config
 * by copying the backup over Config.wtf and removing it.
 */
#include "game/game_launch.h"
#include "fs/file_io.h"

#include "errors/command_error.h"
#include "errors/os_error.h"
#include "fs/paths.h"
#include "game/game_exe_paths.h"
#include "platform/platform_error.h"
#include "platform/processes.h"
#include "util/strings.h"

#include <array>
#include <iostream>
#include <vector>

namespace brimvale {

namespace fs = std::filesystem;

namespace {

// Locale codes recognised as Data sub-folder names, compared case-insensitively; enUS is the
// fallback.
constexpr std::array<const char*, 12> kLocales = {"enUS", "enGB", "deDE", "frFR", "esES", "esMX",
                                                  "ruRU", "ptBR", "itIT", "zhCN", "zhTW", "koKR"};

void create_dirs(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw os_error(ec);
}

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// The locale folder the client reads: the first locale-named folder in listing order.
std::string detect_locale(const fs::path& data_dir) {
  std::error_code ec;
  for (fs::directory_iterator it(data_dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind_ec;
    // symlink_status, so a link to a folder is never taken as a locale folder; an iteration error
    // ends the scan and falls back to enUS.
    if (it->symlink_status(kind_ec).type() != fs::file_type::directory) continue;
    const std::string name = it->path().filename().string();
    for (const char* code : kLocales) {
      // Returns the table's spelling, not the folder's: a folder named dede gives deDE, and
      // child_dir then finds the folder in its real case.
      if (util::equals_ci(name, code)) return code;
    }
  }
  return "enUS";
}

void write_locale_realmlist(const fs::path& game_dir, const std::string& address) {
  const fs::path data = game_exe_paths::child_dir(game_dir, "Data");
  paths::require_stays_inside(data, game_dir);
  std::error_code ec;
  std::string locale = "enUS";
  // Without a Data folder an enUS folder is created, matching the default locale.
  if (!fs::is_directory(data, ec)) {
    create_dirs(data / "enUS");
  } else {
    locale = detect_locale(data);
  }
  const fs::path locale_dir = game_exe_paths::child_dir(data, locale);
  // The realmlist path is checked before its folder is created or the file written.
  paths::require_stays_inside(locale_dir / "realmlist.wtf", game_dir);
  create_dirs(locale_dir);
  file_io::write_file_atomic(locale_dir / "realmlist.wtf", "set realmlist " + address + "\n");
}

void rewrite_config_portal(const fs::path& game_dir, const std::string& address, bool drop_realmlist) {
  const fs::path wtf = game_exe_paths::child_dir(game_dir, "WTF");
  paths::require_stays_inside(wtf, game_dir);
  create_dirs(wtf);
  const fs::path config = game_exe_paths::child_file(wtf, "Config.wtf");
  paths::require_stays_inside(config, game_dir);
  std::string text;
  if (is_file(config)) {
    text = file_io::read_file(config);
    // Text that is not UTF-8 aborts before writing, so the existing Config.wtf stays untouched.
    if (!util::is_valid_utf8(text)) throw CommandError::io("stream did not contain valid UTF-8");
  }
  file_io::write_file_atomic(config, with_portal_line(text, address, drop_realmlist));
}

void backup_config(const fs::path& exe) {
  const fs::path wtf = game_exe_paths::child_dir(exe.parent_path(), "WTF");
  const fs::path config = game_exe_paths::child_file(wtf, "Config.wtf");
  // Without Config.wtf nothing is copied and any older backup stays as it is.
  if (!is_file(config)) return;
  try {
    paths::require_stays_inside(config.parent_path() / "Config.wtf.backup", exe.parent_path());
    paths::require_stays_inside(config, exe.parent_path());
  } catch (const CommandError&) {
    return;  // WTF leads out of the game: no backup there
  }
  std::error_code ec;  // a missing backup only means nothing is restored later
  // Each launch replaces the previous backup; a copy failure is ignored.
  fs::copy_file(config, config.parent_path() / "Config.wtf.backup", fs::copy_options::overwrite_existing, ec);
}

CommandError wine_missing() {
  return {"WINE_MISSING", "Wine is required to launch World of Warcraft on Linux. Install wine64 and try again."};
}

CommandError not_a_client() {
  return CommandError::invalid_path("The game client must be a Windows program: a file name ending in .exe.");
}

// serverData.s_dir: the client's game installation or a folder inside it, never reached
// through a link that leads out of it.
fs::path checked_server_dir(std::string_view raw, const fs::path& exe) {
  const fs::path dir = game_exe_paths::checked_input(raw);
  const fs::path root = paths::require_game_root(exe);
  // s_dir must be the game root or lie below it by path text; require_stays_inside then rejects
  // links that lead out.
  if (!paths::is_within(paths::path_text(dir), paths::path_text(root))) {
    throw CommandError::invalid_path("The server's game folder (s_dir) must be the client's installation.");
  }
  paths::require_stays_inside(dir, root);
  return dir;
}

}  // namespace

void restore_config_backup(const fs::path& exe) {
  const fs::path wtf = game_exe_paths::child_dir(exe.parent_path(), "WTF");
  const fs::path config = game_exe_paths::child_file(wtf, "Config.wtf");
  const fs::path backup = game_exe_paths::child_file(wtf, "Config.wtf.backup");
  // Without a backup there is nothing to restore.
  if (!is_file(backup)) return;
  try {
    paths::require_stays_inside(backup, exe.parent_path());
    paths::require_stays_inside(config, exe.parent_path());
  } catch (const CommandError&) {
    return;  // WTF leads out of the game: nothing is written there
  }
  std::error_code ec;
  fs::create_directories(config.parent_path(), ec);
  if (ec) return;
  // The backup goes only once its content is safely in place.
  fs::copy_file(backup, config, fs::copy_options::overwrite_existing, ec);
  if (ec) return;
  fs::remove(backup, ec);
}

std::string with_portal_line(std::string_view config_text, const std::string& address, bool drop_realmlist) {
  std::vector<std::string_view> lines;
  std::size_t begin = 0;
  for (;;) {
    // A final newline yields an empty last line, later trimmed; empty text gives one empty line.
    const std::size_t end = config_text.find('\n', begin);
    if (end == std::string_view::npos) {
      lines.push_back(config_text.substr(begin));
      break;
    }
    lines.push_back(config_text.substr(begin, end - begin));
    begin = end + 1;
  }
  std::vector<std::string_view> kept;
  for (const auto line : lines) {
    // Leading blanks and letter case are ignored, so "  Set Portal \"x\"" is dropped, while
    // "setportal" stays because the space after the keyword is required.
    const auto first = line.find_first_not_of(" \t\r\n\f\v");
    const std::string probe =
        util::ascii_lower(first == std::string_view::npos ? std::string_view() : line.substr(first));
    if (probe.starts_with("set portal ")) continue;
    if (drop_realmlist && probe.starts_with("set realmlist ")) continue;
    kept.push_back(line);
  }
  while (!kept.empty() && kept.back().empty()) kept.pop_back();
  std::string out;
  for (const auto line : kept) {
    out.append(line);
    out += '\n';
  }
  // Trace: "SET gxApi \"d3d9\"\n\n" splits into that line and two empty ones; both empties are
  // trimmed, giving "SET gxApi \"d3d9\"\n" plus the portal line, with no final newline.
  out += "SET portal \"" + address + "\"";
  return out;
}

void write_realmlist_files(const fs::path& game_dir, std::string_view kind, const std::string& address) {
  if (util::trim(address).empty()) return;
  // Substring tests on the lower-cased kind: tbc-classic writes nothing; legion only the portal,
  // keeping realmlist lines; mop realmlist.wtf plus the portal with realmlist lines dropped;
  // anything else, empty included, only realmlist.wtf.
  const std::string k = util::ascii_lower(kind);
  if (util::contains(k, "-classic")) return;
  if (util::contains(k, "legion")) {
    rewrite_config_portal(game_dir, address, false);
    return;
  }
  write_locale_realmlist(game_dir, address);
  if (util::contains(k, "mop")) rewrite_config_portal(game_dir, address, true);
}

void start_client(const fs::path& exe) {
  if (!is_file(exe)) throw CommandError::not_found("Executable file not found.");
  try {
    platform::start_game_client(exe);
  } catch (const std::system_error& e) {
    // Platform codes become their own CommandErrors; any other system error is LAUNCH_FAILED with
    // the operating-system message.
    if (e.code() == platform::PlatformErrc::compatibility_layer_missing) throw wine_missing();
    if (e.code() == platform::PlatformErrc::not_a_windows_program) throw not_a_client();
    throw CommandError("LAUNCH_FAILED", os_error(e.code()).message());
  }
}

bool is_valid_server_address(std::string_view address) {
  // Blanks around the address are trimmed first, so " [::1]:3724 " passes while "a b" fails on its
  // inner space.
  const std::string trimmed = util::trim(address);
  if (trimmed.empty()) return false;
  for (const char c : trimmed) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == '_' || c == ':' || c == '[' || c == ']';
    if (!ok) return false;
  }
  return true;
}

void launch_exe(std::string_view exe_path, const std::optional<ServerLaunchData>& server) {
  const fs::path exe = game_exe_paths::checked_client_path(exe_path);
  // A blank or absent address skips this check, and below it skips the realmlist step.
  if (server && server->realmlist && !util::trim(*server->realmlist).empty() &&
      !is_valid_server_address(*server->realmlist)) {
    throw CommandError("INVALID_INPUT",
                       "The server address may hold only a host name or IP address and an optional port.");
  }

  // Every check comes before the first write: the realmlist folder must be the client's own
  // installation, and Wine must be there to start it.
  std::optional<fs::path> game_dir;
  // The server folder is checked only when both s_dir and the address are non-blank; otherwise
  // nothing is written, but the backup and the start still happen.
  if (server && server->dir && !util::trim(*server->dir).empty() && server->realmlist &&
      !util::trim(*server->realmlist).empty()) {
    game_dir = checked_server_dir(*server->dir, exe);
  }
  if (!platform::compatibility_layer_available()) throw wine_missing();

  if (game_dir) {
    try {
      // A missing version becomes the empty kind, which takes the realmlist.wtf-only branch.
      write_realmlist_files(*game_dir, server->version.value_or(""), *server->realmlist);
    } catch (const CommandError& e) {
      // A failed write is logged and the launch goes on.
      std::cerr << "[Brimvale] Failed to update realmlist files: " << e.message() << "\n";
    } catch (const std::exception& e) {
      std::cerr << "[Brimvale] Failed to update realmlist files: " << e.what() << "\n";
    }
  }
  // After the realmlist step, so the backup holds the configuration as just written.
  backup_config(exe);
  start_client(exe);
}

}  // namespace brimvale
