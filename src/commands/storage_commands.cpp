/*
 * Reports on and clears the app's cache under the user-data folder, turning the storage reports
 * into JSON. get_cache_info lists each entry's name, size and type along with a byte total and the
 * user-data path, and clear_cache replies with bytes freed, bytes remaining and the failures.
 */
#include "commands/command_areas.h"
#include "fs/paths.h"
#include "storage/cache_maintenance.h"

namespace brimvale {

using nlohmann::ordered_json;

void register_storage_commands(CommandTable& table, const UserData& user_data, Clock& clock) {
  table.add({"get_cache_info", Mode::Sync, {}, [&user_data](const Args&) {
               const auto report = storage::cache_info(user_data);
               ordered_json entries = ordered_json::array();
               for (const auto& e : report.entries)
                 entries.push_back(ordered_json{{"name", e.name}, {"size", e.size}, {"type", e.type}});
               return ordered_json{{"totalBytes", report.total_bytes},
                                   {"entries", std::move(entries)},
                                   {"userDataPath", paths::path_text(report.user_data_path)}};
             }});

  table.add({"clear_cache", Mode::Sync, {}, [&user_data, &clock](const Args&) {
               const auto report = storage::clear_cache(user_data, clock);
               return ordered_json{{"freedBytes", report.freed_bytes},
                                   {"remainingBytes", report.remaining_bytes},
                                   {"failed", report.failed}};
             }});
}

}  // namespace brimvale
