#include "commands/game_folder_commands.h"

namespace brimvale {

using nlohmann::ordered_json;

void register_undo_commands(CommandTable& table, AppContext& app) {
  table.add({"stage_addon_folders_for_undo", Mode::Sync,
             {arg("addonsDir", ArgType::String), arg("folderNames", ArgType::StringArray)},
             [&app](const Args& a) {
               const auto staged = app.addon_undo.stage(a.str("addonsDir"), a.strings("folderNames"));
               return ordered_json{{"undoId", staged.undo_id}, {"folders", staged.folders}};
             }});
  table.add({"restore_staged_addon_folders", Mode::Sync,
             {arg("addonsDir", ArgType::String), arg("undoId", ArgType::String)}, [&app](const Args& a) {
               const auto restored = app.addon_undo.restore(a.str("addonsDir"), a.str("undoId"));
               return ordered_json{{"restored", restored.restored}, {"skipped", restored.skipped}};
             }});
  table.add({"purge_staged_addon_folders", Mode::Sync,
             {arg("addonsDir", ArgType::String), arg("undoId", ArgType::String)},
             [&app](const Args& a) -> ordered_json {
               app.addon_undo.purge(a.str("addonsDir"), a.str("undoId"));
               return nullptr;
             }});
  table.add({"purge_stale_addon_undo", Mode::Sync,
             {arg("addonsDir", ArgType::String), opt("keepIds", ArgType::StringArray)},
             [&app](const Args& a) -> ordered_json {
               app.addon_undo.purge_stale(a.str("addonsDir"), a.opt_strings("keepIds").value_or(std::vector<std::string>{}));
               return nullptr;
             }});
}

}  // namespace brimvale
