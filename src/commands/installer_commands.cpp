/*
 * Serves the setup screen: two read-only queries about setup mode and the suggested install
 * folder, and finish_setup, which runs the installer's finish step and leaves the remaining work
 * until program exit.
 */
#include "commands/command_areas.h"
#include "installer/installer.h"
#include "platform/processes.h"
#include "util/program_exit.h"

namespace brimvale {

using nlohmann::ordered_json;

void register_installer_commands(CommandTable& table, Installer& installer, const SetupUiState& setup,
                                 ProgramExit& exit) {
  table.add({"is_setup_mode", Mode::Sync, {}, [&setup](const Args&) { return ordered_json(setup.is_setup_mode()); }});

  table.add({"get_setup_context", Mode::Sync, {}, [&installer, &setup](const Args&) {
               return ordered_json{{"active", setup.is_setup_mode()},
                                   {"isDev", false},
                                   {"installDir", installer.suggested_install_dir()}};
             }});

  table.add({"finish_setup", Mode::Sync, {arg("installDir", ArgType::String)}, [&installer, &exit](const Args& a) {
               SetupFinish finish = installer.finish(a.str("installDir"));
               // The current process id is taken now and, together with a copy of the finish
               // result, handed to carry_out_setup_finish, which runs in the exit callback rather
               // than in this handler.
               const auto pid = platform::current_process_id();
               exit.request([finish, pid] { carry_out_setup_finish(finish, pid); });
               return ordered_json(nullptr);
             }});
}

}  // namespace brimvale
