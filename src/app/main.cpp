/*
 * Chooses how the process runs: a one-command run, a command listing, or a full start that builds
 * the AppContext and dispatcher and then either serves the interface to a browser or opens the
 * window module. In both full modes the exit handler stops the dispatcher and ends the active
 * loop, and once the loop returns, a requested exit is completed by finish_exit_request.
 */
#include "app/app_context.h"
#include "app/cli.h"
#include "app/command_registry.h"
#include "app/launch_options.h"
#include "app/program_end.h"
#include "app/serve_mode.h"
#include "appdata/identity.h"
#include "bridge/dispatcher.h"
#include "installer/setup_mode.h"
#include "platform/folders.h"
#include "platform/process_signals.h"
#include "shell/embedded/embedded_assets.h"
#include "shell/window_module.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  using namespace brimvale;
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    // --invoke and --list-commands are recognised only as the first argument; everything after
    // --invoke belongs to run_invoke.
    if (!args.empty() && args[0] == "--invoke") {
      return run_invoke({args.begin() + 1, args.end()});
    }
    if (!args.empty() && args[0] == "--list-commands") return run_list_commands();
    const LaunchOptions options = parse_launch_options(args);
    if (!options.error.empty()) {
      std::cerr << "[Brimvale] " << options.error << "\n" << kUsage;
      return 2;
    }
    if (options.help) {
      std::cout << kUsage;
      return 0;
    }
    if (options.version) {
      std::cout << kProductName << " " << kAppVersion << "\n";
      return 0;
    }
    // Before the dispatcher starts its threads, so that Ctrl+C reaches browser mode's wait.
    if (options.serve) platform::block_termination_signals();

    AppContext app(BuildConfig::load());
    // The full argument list goes to both readers: setup mode is decided from it, and the startup
    // record keeps it, minus the installer switches, for the next start.
    app.setup_ui.active = decide_setup_mode_for_process(args);
    app.startup = startup_record_for_process(args);
    CommandTable table = build_command_table(app);
    Dispatcher dispatcher(table);
    shell::EmbeddedAssets assets;
    // A command that ends the program: nothing new starts, the loop ends, then the running
    // commands get a bounded time to finish before the next process starts.
    shell::DesktopQuit desktop_quit;
    const bool serve = options.serve;
    // The handler only signals: it stops new commands and wakes the waiting loop, serve mode
    // through a termination request that its signal wait sees, the window through desktop_quit.
    app.program_exit.set_handler([&dispatcher, &desktop_quit, serve] {
      dispatcher.stop_accepting();
      if (serve)
        platform::request_termination();
      else
        desktop_quit.request();
    });
    int status = 0;
    if (options.serve) {
      status = run_serve(app, dispatcher, assets, options.port);
    } else {
      const shell::RunDesktopEntry run_desktop = shell::load_window_module(platform::executable_path().parent_path());
      status =
          run_desktop(app.shell, app.events, dispatcher, assets,
                      {app.setup_ui.is_setup_mode(), options.self_test_screenshot, options.automation, &desktop_quit});
    }
    // Without an exit request the loop's own status is returned; with one, finish_exit_request
    // decides it.
    if (!app.program_exit.requested()) return status;
    return finish_exit_request(app, dispatcher);
  } catch (const std::exception& e) {
    std::cerr << "[Brimvale] " << e.what() << "\n";
    return 1;
  }
}
