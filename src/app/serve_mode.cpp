#include "app/serve_mode.h"

#include "host/logged_opener.h"
#include "host/scripted_dialogs.h"
#include "platform/process_signals.h"
#include "shell/serve/serve_server.h"

#include <cstdlib>
#include <iostream>

namespace brimvale {

int run_serve(AppContext& app, Dispatcher& dispatcher, const shell::AssetSource& assets, int port) {
  // A browser has no native dialogs; tests may script the answers, otherwise the open
  // dialog reports that there is no window.
  if (const char* answers = std::getenv(kDialogAnswersEnv); answers != nullptr && *answers != '\0') {
    try {
      app.shell.attach_dialogs(ScriptedDialogs::load(answers));
    } catch (const std::exception& e) {
      std::cerr << "[Brimvale] " << e.what() << "\n";
      return 2;
    }
  }
  // Tests record what the page asked to open instead of starting a browser.
  if (const char* log = std::getenv(kOpenedUrlsLogEnv); log != nullptr && *log != '\0') {
    app.shell.set_opener(std::make_shared<LoggedOpener>(log));
  }
  shell::ServeServer server(dispatcher, app.events, assets, {});
  try {
    server.bind(port);
  } catch (const std::exception& e) {
    std::cerr << "[Brimvale] Browser mode could not start: " << e.what() << "\n";
    return 1;
  }
  server.start();
  std::cout << server.url() << std::endl;
  std::cerr << "[Brimvale] Browser mode: open the address above in a web browser; stop with Ctrl+C.\n";
  platform::wait_for_termination_signal();
  server.stop();
  return 0;
}

}  // namespace brimvale
