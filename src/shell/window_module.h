#pragma once
#include "bridge/dispatcher.h"
#include "host/desktop_shell.h"
#include "shell/assets.h"
#include "util/events.h"

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>

namespace brimvale::shell {

// Ends the window's event loop from any thread (the window closes as if by the user). The
// module installs the way to do it while its loop runs; a request made before that is kept.
class DesktopQuit {
public:
  void set_handler(std::function<void()> quit);
  void request();

private:
  std::mutex mutex_;
  std::function<void()> quit_;
  bool requested_ = false;
};

struct DesktopOptions {
  bool setup_mode = false;
  // Set: run the window self-test and save its screenshot here.
  std::optional<std::filesystem::path> self_test_screenshot;
  // Allow WebDriver to control the window (end-to-end tests).
  bool automation = false;
  // Set: the core may end the loop through it (a command that ends the program).
  DesktopQuit* quit = nullptr;
};

// The window (GTK, WebKit) lives in a module beside the executable, loaded only when a
// window opens, so one-shot commands and browser mode start without that stack.
#if defined(_WIN32)
inline constexpr const char* kWindowModuleFile = "brimvale-window.dll";
#else
inline constexpr const char* kWindowModuleFile = "brimvale-window.so";
#endif
inline constexpr const char* kWindowEntrySymbol = "brimvale_run_desktop";

// What the module exports under kWindowEntrySymbol: opens the main window with the interface
// and runs the event loop until it closes; returns the exit status (1 when no display).
using RunDesktopEntry = int (*)(DesktopShell& desktop, EventHub& events, Dispatcher& dispatcher,
                                const AssetSource& assets, const DesktopOptions& options);

// Loads the window module from `folder`. Throws std::runtime_error naming the file when it
// is missing or unusable (a broken install: the installer and updater ship it).
RunDesktopEntry load_window_module(const std::filesystem::path& folder);

}  // namespace brimvale::shell
