#pragma once
#include "app/app_context.h"
#include "bridge/dispatcher.h"
#include "shell/assets.h"

namespace brimvale {

// `brimvale --serve [--port N]`: serves the interface and the bridge to a web browser on
// 127.0.0.1, prints the one address to open, and runs until SIGINT/SIGTERM.
// platform::block_termination_signals() must have been called before any thread started.
// Without a window, dialogs answer from the file BRIMVALE_DIALOG_ANSWERS names (tests,
// scripts). False, with the reason printed, when that file cannot be used.
bool attach_dialog_answers(DesktopShell& shell);

int run_serve(AppContext& app, Dispatcher& dispatcher, const shell::AssetSource& assets, int port);

}  // namespace brimvale
