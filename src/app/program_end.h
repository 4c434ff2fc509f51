#pragma once
#include "app/app_context.h"
#include "bridge/dispatcher.h"

#include <chrono>
#include <string>
#include <vector>

namespace brimvale {

// How long the running commands may take to finish once the program is ending.
inline constexpr std::chrono::seconds kExitDrainLimit{15};

// The executable of this process (empty when unreadable) and its arguments, minus the
// switches that made this start the installer.
StartupRecord startup_record_for_process(const std::vector<std::string>& args);

// After a command asked the program to end and the transport stopped: waits (bounded) for
// the running commands, then starts what the command left to start. Returns the exit status.
int finish_exit_request(AppContext& app, Dispatcher& dispatcher);

}  // namespace brimvale
