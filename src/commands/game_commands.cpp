/*
 * Registers the Sync commands that launch, restart and watch a game executable, and the ones that
 * read or edit its saved session list. Launch and restart call monitor.note_launch only after
 * their start step, so a start that throws is never noted. The serverData argument is checked by
 * check_server_data while arguments are validated, then read by read_server_data, which relies on
 * that check having passed. Each session command runs the path through
 * game_exe_paths::checked_game_path before it touches session_history.
 */
#include "commands/command_areas.h"
#include "game/game_monitor.h"

#include "game/game_exe_paths.h"
#include "game/game_launch.h"
#include "game/session_history.h"

namespace brimvale {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// check_server_data checks these keys and read_server_data reads the same three by name, so the
// two lists must stay in step.
const char* const kServerKeys[] = {"s_dir", "s_version", "s_realmlist"};

// The page passes its whole server entry; only the three launch keys are read.
std::optional<std::string> check_server_data(const json& value) {
  if (!value.is_object()) return "invalid type: " + describe_json_value(value) + ", expected struct ServerLaunchData";
  // Each listed key may be absent, null or a string; {"s_dir": 5} is refused with "expected a
  // string", while {"s_dir": null, "other": 1} passes because keys outside the list are never
  // examined.
  for (const char* key : kServerKeys) {
    auto it = value.find(key);
    if (it != value.end() && !it->is_null() && !it->is_string())
      return "invalid type: " + describe_json_value(*it) + ", expected a string";
  }
  return std::nullopt;
}

// Gives nullopt when the optional serverData argument was not sent at all.
std::optional<ServerLaunchData> read_server_data(const Args& a) {
  if (!a.has("serverData")) return std::nullopt;
  const json& v = a.value("serverData");
  // Absent and null keys both become an empty optional, so the launcher cannot tell them apart;
  // get<std::string> relies on check_server_data having refused non-string values.
  auto field = [&](const char* key) -> std::optional<std::string> {
    auto it = v.find(key);
    if (it == v.end() || it->is_null()) return std::nullopt;
    return it->get<std::string>();
  };
  return ServerLaunchData{field("s_dir"), field("s_version"), field("s_realmlist")};
}

}  // namespace

void register_game_commands(CommandTable& table, GameMonitor& monitor) {
  table.add({"launch_exe",
             Mode::Sync,
             {arg("exePath", ArgType::String), structure("serverData", true, check_server_data)},
             [&monitor](const Args& a) -> ordered_json {
               // If launch_exe throws, the handler leaves here and note_launch below is skipped.
               launch_exe(a.str("exePath"), read_server_data(a));
               monitor.note_launch(a.str("exePath"));
               return nullptr;
             }});

  table.add({"restart_exe", Mode::Sync, {arg("exePath", ArgType::String)}, [&monitor](const Args& a) {
               ordered_json out;
               out["success"] = true;
               // The restart result text becomes the message, and success is set to true on every
               // return from this handler.
               out["message"] = monitor.restart(a.str("exePath"));
               monitor.note_launch(a.str("exePath"));
               return out;
             }});
  table.add({"start_process_monitoring",
             Mode::Sync,
             {arg("exePath", ArgType::String), opt("serverId", ArgType::String), opt("intervalMs", ArgType::Unsigned)},
             [&monitor](const Args& a) -> ordered_json {
               monitor.start(a.str("exePath"), a.opt_str("serverId"), a.opt_u64("intervalMs"));
               return nullptr;
             }});
  table.add({"stop_process_monitoring",
             Mode::Sync,
             {arg("exePath", ArgType::String)},
             [&monitor](const Args& a) -> ordered_json {
               monitor.stop(a.str("exePath"));
               return nullptr;
             }});
  table.add({"update_session_realmlist",
             Mode::Sync,
             {arg("exePath", ArgType::String), opt("realmlist", ArgType::String)},
             [&monitor](const Args& a) -> ordered_json {
               monitor.update_realmlist(a.str("exePath"), a.opt_str("realmlist"));
               return nullptr;
             }});

  table.add({"load_sessions", Mode::Sync, {arg("exePath", ArgType::String)}, [](const Args& a) {
               return sessions_to_json(load_sessions(game_exe_paths::checked_game_path(a.str("exePath"))));
             }});
  table.add({"delete_session",
             Mode::Sync,
             {arg("exePath", ArgType::String), arg("index", ArgType::Unsigned)},
             [](const Args& a) {
               const auto exe = game_exe_paths::checked_game_path(a.str("exePath"));
               // The reply is the list that delete_session returns, sent back in the same JSON
               // form as load_sessions uses.
               return sessions_to_json(delete_session(exe, a.u64("index")));
             }});
  table.add({"clear_sessions", Mode::Sync, {arg("exePath", ArgType::String)}, [](const Args& a) {
               // Clearing saves an empty list instead of deleting anything, then replies with an
               // empty array built directly rather than reloading.
               save_sessions(game_exe_paths::checked_game_path(a.str("exePath")), {});
               return ordered_json::array();
             }});
}

}  // namespace brimvale
