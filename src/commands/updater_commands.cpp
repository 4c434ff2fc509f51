/*
 * Lets the page start an update check and install an update that has already been downloaded.
 * check_for_updates replies null once the updater call returns. install_update requires
 * state.downloaded and leaves the program start until program exit.
 */
#include "commands/command_areas.h"
#include "errors/command_error.h"
#include "platform/processes.h"
#include "updater/updater.h"
#include "util/program_exit.h"

namespace brimvale {

using nlohmann::ordered_json;

void register_updater_commands(CommandTable& table, Updater& updater, UpdateState& state, ProgramExit& exit,
                               const StartupRecord& startup) {
  table.add({"check_for_updates", Mode::Async, {}, [&updater](const Args&) {
               updater.check_for_updates();
               return ordered_json(nullptr);
             }});

  table.add({"install_update", Mode::Sync, {}, [&state, &exit, &startup](const Args&) {
               // Without a downloaded update the page gets a NO_UPDATE error and no exit callback
               // is registered.
               if (!state.downloaded) throw CommandError("NO_UPDATE", "No downloaded update is ready to install.");
               // The new files sit behind the path recorded at start-up; it starts once this
               // process has stopped taking commands.
               exit.request([&startup] {
                 // Starts the recorded executable again with its start-up arguments, from its own
                 // folder, with the extra list {"BRIMVALE_SETUP"}; startup is captured by
                 // reference, so it must outlive the exit callback.
                 platform::start_detached(startup.executable, startup.args, startup.executable.parent_path(),
                                          {"BRIMVALE_SETUP"});
               });
               return ordered_json(nullptr);
             }});
}

}  // namespace brimvale
