#include "bridge/command_error.h"
#include "commands/command_table.h"

#include <algorithm>

namespace brimvale {

using nlohmann::ordered_json;

void register_settings_commands(CommandTable& table, AppContext& app) {
  table.add({"get_app_language", Mode::Sync, {}, [&app](const Args&) -> ordered_json {
               auto language = app.settings.load().language;
               return language ? ordered_json(*language) : ordered_json(nullptr);
             }});

  table.add({"set_app_language", Mode::Sync, {arg("language", ArgType::String)}, [&app](const Args& a) {
               const std::string& code = a.str("language");
               const auto& codes = supported_languages();
               if (std::find(codes.begin(), codes.end(), code) == codes.end())
                 throw CommandError::io("Unsupported language: " + code);
               app.settings.update([&](PersistentState& s) { s.language = code; });
               return ordered_json(code);
             }});

  table.add({"get_dev_mode", Mode::Sync, {}, [&app](const Args&) {
               return ordered_json{{"enabled", app.settings.load().devMode}};
             }});

  table.add({"set_dev_mode", Mode::Sync, {arg("enabled", ArgType::Bool)}, [&app](const Args& a) {
               const bool enabled = a.boolean("enabled");
               app.settings.update([&](PersistentState& s) { s.devMode = enabled; });
               if (!enabled) {
                 try {
                   std::error_code ec;
                   std::filesystem::remove(app.dev_log.path(), ec);
                 } catch (...) {
                   // Removing the old log is a courtesy; the setting is already saved.
                 }
               }
               return ordered_json{{"enabled", enabled}};
             }});

  table.add({"get_public_config", Mode::Sync, {}, [&app](const Args&) {
               return ordered_json{{"backendUrl", app.config.backend_url}};
             }});

  table.add({"get_user_data_path", Mode::Sync, {}, [&app](const Args&) {
               return ordered_json(app.user_data.dir().string());
             }});
}

}  // namespace brimvale
