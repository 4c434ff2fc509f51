/*
 * Registers the two settings-backup commands, export and import, which run on the async pool. Each
 * body calls into the backup module and turns its outcome into a result object that always has a
 * "success" flag. A CommandError thrown inside the body becomes a success-false result, so such
 * failures arrive as ordinary results and not as command errors. Any other exception still reaches
 * the dispatcher.
 */
#include "backup/setup_backup.h"
#include "commands/command_areas.h"
#include "errors/command_error.h"
#include "fs/paths.h"
#include "host/desktop_shell.h"
#include "util/events.h"

namespace brimvale {

using nlohmann::ordered_json;

namespace {

// Settings backups answer failures inside their result; a permission failure shows as EPERM.
ordered_json failure(const CommandError& e) {
  // Every code except PERMISSION_DENIED passes through unchanged. For example, PERMISSION_DENIED
  // becomes "errorCode": "EPERM".
  return ordered_json{{"success", false},
                      {"message", e.message()},
                      {"errorCode", e.code() == "PERMISSION_DENIED" ? "EPERM" : e.code()}};
}

ordered_json export_result(const backup::ExportOutcome& o) {
  // A canceled save dialog answers success false with "canceled" and carries no error.
  if (o.canceled) return ordered_json{{"success", false}, {"canceled", true}};
  return ordered_json{{"success", true},
                      {"outputPath", paths::path_text(o.output)},
                      {"bytes", o.bytes},
                      {"backupType", backup::type_name(o.type)},
                      {"includedPaths", o.included}};
}

ordered_json import_result(const backup::ImportOutcome& o) {
  ordered_json out{{"success", true}, {"restoredPaths", o.restored}, {"skippedPaths", o.skipped}};
  // Each optional field is set only when the import outcome has it, so the key is absent rather
  // than null.
  if (o.backup_type) out["backupType"] = *o.backup_type;
  if (o.created_at) out["createdAt"] = *o.created_at;
  if (o.source_dir) out["sourceWowDir"] = *o.source_dir;
  return out;
}

}  // namespace

void register_backup_commands(CommandTable& table, DesktopShell& shell, const UserData& user_data, EventHub& events,
                              Clock& clock) {
  table.add(
      {"setup_manager_export",
       Mode::Async,
       {arg("sourceWowDir", ArgType::String), opt("backupType", ArgType::String)},
       [&shell, &events, &clock](const Args& a) {
         // Adapts the backup module's save request to the shell's save dialog with a single
         // file-type filter.
         const auto choose = [&shell](const backup::SaveChoice& c) {
           return shell.show_save_dialog({c.title, c.start_dir, c.suggested_name, {{c.filter_name, {c.extension}}}});
         };
         // Each progress report is sent as an event, not in the reply, which arrives only once the
         // export has finished.
         const auto progress = [&events](int percent) {
           events.emit("setup-manager-export-progress", ordered_json{{"percent", percent}});
         };
         // The backup type is optional; parse_type receives nullopt when it is absent or null.
         try {
           return export_result(backup::export_setup(a.str("sourceWowDir"), backup::parse_type(a.opt_str("backupType")),
                                                     choose, progress, clock));
         } catch (const CommandError& e) {
           return failure(e);
         }
       }});

  table.add({"setup_manager_import",
             Mode::Async,
             {arg("zipPath", ArgType::String), arg("targetWowDir", ArgType::String)},
             [&user_data, &clock](const Args& a) {
               try {
                 return import_result(backup::import_setup(a.str("zipPath"), a.str("targetWowDir"), user_data, clock));
               } catch (const CommandError& e) {
                 return failure(e);
               }
             }});
}

}  // namespace brimvale
