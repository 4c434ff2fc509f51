/*
 * Exposes AddonUndo's staging cycle for addon folders. stage takes folder names and returns an
 * undo id along with the staged folders, and restore and purge take that id back together with the
 * same addonsDir. purge_stale takes an optional list of ids to keep, and every handler hands its
 * arguments straight to AddonUndo.
 */
#include "addons/addon_undo.h"
#include "commands/command_areas.h"

namespace brimvale {

using nlohmann::ordered_json;

void register_undo_commands(CommandTable& table, AddonUndo& undo) {
  table.add({"stage_addon_folders_for_undo",
             Mode::Sync,
             {arg("addonsDir", ArgType::String), arg("folderNames", ArgType::StringArray)},
             [&undo](const Args& a) {
               const auto staged = undo.stage(a.str("addonsDir"), a.strings("folderNames"));
               return ordered_json{{"undoId", staged.undo_id}, {"folders", staged.folders}};
             }});
  table.add({"restore_staged_addon_folders",
             Mode::Sync,
             {arg("addonsDir", ArgType::String), arg("undoId", ArgType::String)},
             [&undo](const Args& a) {
               const auto restored = undo.restore(a.str("addonsDir"), a.str("undoId"));
               // restored and skipped come straight from the restore result, so the page can see
               // which folders did not come back.
               return ordered_json{{"restored", restored.restored}, {"skipped", restored.skipped}};
             }});
  table.add({"purge_staged_addon_folders",
             Mode::Sync,
             {arg("addonsDir", ArgType::String), arg("undoId", ArgType::String)},
             [&undo](const Args& a) -> ordered_json {
               undo.purge(a.str("addonsDir"), a.str("undoId"));
               return nullptr;
             }});
  table.add({"purge_stale_addon_undo",
             Mode::Sync,
             {arg("addonsDir", ArgType::String), opt("keepIds", ArgType::StringArray)},
             [&undo](const Args& a) -> ordered_json {
               // A missing keepIds becomes an empty vector, so purge_stale is called with no ids
               // to keep.
               undo.purge_stale(a.str("addonsDir"), a.opt_strings("keepIds").value_or(std::vector<std::string>{}));
               return nullptr;
             }});
}

}  // namespace brimvale
