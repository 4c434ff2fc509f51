#pragma once
#include "bridge/dispatcher.h"
#include "host/desktop_shell.h"
#include "shell/assets.h"
#include "util/events.h"

#include <filesystem>
#include <optional>

namespace brimvale::shell {

struct DesktopOptions {
  bool setup_mode = false;
  // Set: run the window self-test and save its screenshot here.
  std::optional<std::filesystem::path> self_test_screenshot;
};

// Ends the event loop of run_desktop from any thread (the window closes as if by the user).
void request_desktop_quit();

// Opens the main window with the interface and runs the event loop until it closes.
// Returns the process exit status (1 when no display is available).
int run_desktop(DesktopShell& desktop, EventHub& events, Dispatcher& dispatcher, const AssetSource& assets,
                const DesktopOptions& options);

}  // namespace brimvale::shell
