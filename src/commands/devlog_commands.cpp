/*
 * Registers the two developer-log commands: writing a line at a given level, and reporting the log
 * file's path.
 */
#include "appdata/dev_log.h"
#include "commands/command_areas.h"

namespace brimvale {

using nlohmann::ordered_json;

void register_devlog_commands(CommandTable& table, DevLog& dev_log) {
  table.add({"write_dev_log",
             Mode::Sync,
             {arg("level", ArgType::String), arg("message", ArgType::String)},
             [&dev_log](const Args& a) -> ordered_json {
               dev_log.write(a.str("level"), a.str("message"));
               return nullptr;
             }});
  table.add(
      {"get_dev_log_path", Mode::Sync, {}, [&dev_log](const Args&) { return ordered_json(dev_log.path().string()); }});
}

}  // namespace brimvale
