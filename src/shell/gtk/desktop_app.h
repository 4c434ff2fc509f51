#pragma once
#include "bridge/dispatcher.h"
#include "host/desktop_shell.h"
#include "shell/assets.h"
#include "shell/window_module.h"
#include "util/events.h"

namespace brimvale::shell {

// Opens the main window with the interface and runs the event loop until it closes.
// Returns the process exit status (1 when no display is available).
int run_desktop(DesktopShell& desktop, EventHub& events, Dispatcher& dispatcher, const AssetSource& assets,
                const DesktopOptions& options);

}  // namespace brimvale::shell
