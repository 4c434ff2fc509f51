#include "commands/command_table.h"

namespace brimvale {

using nlohmann::ordered_json;

void register_devlog_commands(CommandTable& table, AppContext& app) {
  table.add({"write_dev_log", Mode::Sync, {arg("level", ArgType::String), arg("message", ArgType::String)},
             [&app](const Args& a) -> ordered_json {
               app.dev_log.write(a.str("level"), a.str("message"));
               return nullptr;
             }});
  table.add({"get_dev_log_path", Mode::Sync, {}, [&app](const Args&) {
               return ordered_json(app.dev_log.path().string());
             }});
}

}  // namespace brimvale
