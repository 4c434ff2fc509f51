/*
 * Reads and writes the persisted app settings through SettingsStore and also exposes fixed values
 * from the build config and the user-data folder. Getters call settings.load() on every request,
 * and setters change one field through settings.update and then echo the value they stored.
 * Turning dev mode off also tries to delete the dev log file.
 */
#include "appdata/build_config.h"
#include "appdata/dev_log.h"
#include "appdata/settings.h"
#include "commands/command_areas.h"
#include "errors/command_error.h"
#include "fs/user_data.h"

#include <algorithm>

namespace brimvale {

using nlohmann::ordered_json;

void register_settings_commands(CommandTable& table, SettingsStore& settings, const DevLog& dev_log,
                                const UserData& user_data, const BuildConfig& config) {
  table.add({"get_app_language", Mode::Sync, {}, [&settings](const Args&) -> ordered_json {
               auto language = settings.load().language;
               // A language that was never saved is sent as null rather than as a default.
               return language ? ordered_json(*language) : ordered_json(nullptr);
             }});

  table.add({"set_app_language", Mode::Sync, {arg("language", ArgType::String)}, [&settings](const Args& a) {
               const std::string& code = a.str("language");
               // Any code outside supported_languages() is refused before saving, so an unknown
               // code leaves the stored language unchanged and raises an io CommandError that
               // names it.
               const auto& codes = supported_languages();
               if (std::find(codes.begin(), codes.end(), code) == codes.end())
                 throw CommandError::io("Unsupported language: " + code);
               settings.update([&](PersistentState& s) { s.language = code; });
               return ordered_json(code);
             }});

  table.add({"get_dev_mode", Mode::Sync, {}, [&settings](const Args&) {
               return ordered_json{{"enabled", settings.load().devMode}};
             }});

  table.add({"set_dev_mode", Mode::Sync, {arg("enabled", ArgType::Bool)}, [&settings, &dev_log](const Args& a) {
               const bool enabled = a.boolean("enabled");
               settings.update([&](PersistentState& s) { s.devMode = enabled; });
               if (!enabled) {
                 try {
                   std::error_code ec;
                   // The error_code overload reports a failed removal, such as a missing file,
                   // through ec, which is ignored, so turning dev mode off succeeds whether or not
                   // a log existed.
                   std::filesystem::remove(dev_log.path(), ec);
                 } catch (...) {
                   // Removing the old log is a courtesy; the setting is already saved.
                 }
               }
               return ordered_json{{"enabled", enabled}};
             }});

  table.add({"get_public_config", Mode::Sync, {}, [&config](const Args&) {
               // The CurseForge CDN domain (with the port, when one is configured): the page
               // builds the CDN fallback addresses of a file on it.
               const std::string cdn =
                   config.hosts.curseforge_cdn + (config.service_port ? ":" + *config.service_port : "");
               return ordered_json{{"backendUrl", config.backend_url}, {"curseforgeCdn", cdn}};
             }});

  table.add({"get_user_data_path", Mode::Sync, {}, [&user_data](const Args&) {
               return ordered_json(user_data.dir().string());
             }});
}

}  // namespace brimvale
