/*
 * Handles the end of a run: it records how this process was started so that a successor can be
 * launched the same way, and it drains the running commands before that successor starts.
 */
#include "app/program_end.h"

#include "platform/folders.h"

#include <iostream>

namespace brimvale {

StartupRecord startup_record_for_process(const std::vector<std::string>& args) {
  StartupRecord record;
  try {
    record.executable = platform::executable_path();
  } catch (const std::exception&) {
    // The installer and the self-update report the missing path when they need it.
  }
  for (const auto& a : args)
    if (a != "--setup" && a != "--install-wizard") record.args.push_back(a);
  return record;
}

int finish_exit_request(AppContext& app, Dispatcher& dispatcher) {
  dispatcher.stop_accepting();
  if (!dispatcher.wait_idle(kExitDrainLimit))
    std::cerr << "[Brimvale] Commands still running after " << kExitDrainLimit.count() << " s; ending anyway.\n";
  try {
    // The next process starts even when commands are still running after the limit, and a failure
    // to start it still returns 0.
    app.program_exit.run_after();
  } catch (const std::exception& e) {
    std::cerr << "[Brimvale] Could not start the next process: " << e.what() << "\n";
  }
  return 0;
}

}  // namespace brimvale
