/*
 * Starts GTK, builds the window, web view and command bridge, hands the window and dialog handles
 * to the desktop shell, runs the GTK main loop, and then takes the handles back in order. The
 * shared alive flag ties these together. Worker threads post work to the main thread and wait for
 * it. Once the loop has ended the flag turns false, so their waits give up instead of reaching a
 * window that is being destroyed.
 */
#include "shell/gtk/desktop_app.h"

#include "fs/user_data.h"
#include "platform/folders.h"
#include "shell/content_policy.h"
#include "shell/gtk/app_web_view.h"
#include "shell/gtk/gtk_bridge.h"
#include "shell/gtk/gtk_dialogs.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/self_test.h"
#include "shell/gtk/ui_thread.h"
#include "shell/gtk/ui_wait.h"

#include <iostream>
#include <type_traits>

namespace brimvale::shell {

namespace {

// The window as the commands see it, usable from their worker threads.
class GtkMainWindowHandle : public MainWindow {
public:
  // frame_ refers to the frame on run_desktop's stack; it is used only inside posted work that
  // first checks alive.
  GtkMainWindowHandle(MainWindowFrame& frame, GtkWidget* web_view, std::shared_ptr<std::atomic<bool>> alive)
      : frame_(frame), web_view_(web_view), alive_(std::move(alive)) {}

  void set_background(Rgb color) override {
    auto done = std::make_shared<UiAnswer<bool>>();
    // alive is captured by value, so the flag outlives this handle while the posted work is
    // pending.
    post_to_ui([this, color, done, alive = alive_] {
      if (!alive->load()) return;
      frame_.set_background(color, web_view_);
      done->set(true);
    });
    // A failed wait means the window closed before the work ran, and the calling thread gets an
    // exception.
    if (!done->wait(*alive_)) throw std::runtime_error("The main window was closed.");
  }

private:
  MainWindowFrame& frame_;
  GtkWidget* web_view_;
  std::shared_ptr<std::atomic<bool>> alive_;
};

// The web view's storage and caches: the local (machine-bound) app-data folder.
std::filesystem::path web_view_root() {
  // When the local data folder cannot be determined, a folder named after the app identifier in
  // the temporary directory is used instead.
  try {
    return platform::local_data_dir() / kAppIdentifier;
  } catch (const std::exception& e) {
    std::cerr << "[Brimvale] Local app-data folder unavailable, web view data stays in memory: " << e.what() << "\n";
    return std::filesystem::temp_directory_path() / kAppIdentifier;
  }
}

}  // namespace

int run_desktop(DesktopShell& desktop, EventHub& events, Dispatcher& dispatcher, const AssetSource& assets,
                const DesktopOptions& options) {
  // Without a display gtk_init_check fails, and the process exits with status 1 before any window
  // exists.
  if (!gtk_init_check(nullptr, nullptr)) {
    std::cerr << "[Brimvale] No display is available. Set DISPLAY or WAYLAND_DISPLAY, or start with --serve "
                 "to use the program in a web browser.\n";
    return 1;
  }
  auto alive = std::make_shared<std::atomic<bool>>(true);
  std::shared_ptr<RecordingOpener> recording;
  // The self test is later given the same recording opener that the desktop shell now uses.
  if (options.self_test_screenshot) {
    recording = std::make_shared<RecordingOpener>();
    desktop.set_opener(recording);
  }

  const auto root = web_view_root();
  WebViewConfig config;
  config.data_dir = root / "webview" / "data";
  config.cache_dir = root / "webview" / "cache";
  config.dev_server = build_dev_server();
  // Developer tools are switched on exactly when a development server is configured.
  config.developer_tools = config.dev_server.has_value();
  config.automation = options.automation;
  config.open_external = [&desktop](const std::string& url) {
    // A failure to start the system browser is only logged; nothing is reported back to the page.
    try {
      desktop.opener()->open_url(url);
    } catch (const std::exception& e) {
      std::cerr << "[Brimvale] The system browser could not be started: " << e.what() << "\n";
    }
  };

  // Start-up: the window from its configuration, then the setup hook, then the loop.
  MainWindowFrame frame;
  AppWebView web(assets, config);
  frame.add_content(web.widget());
  if (auto icon = assets.find("icon-128.png")) frame.set_icon_png(icon->bytes);
  GtkWindowControls controls(frame);
  auto bridge = std::make_shared<GtkBridge>(dispatcher, controls, web.app_origins());
  // The bridge scripts are installed before load_interface runs, so the first document already
  // receives them.
  bridge->install(web.content(), web.view());
  web.on_main_frame_committed([bridge](const std::string& uri) { bridge->page_committed(uri); });
  auto sink = bridge->event_sink();
  events.attach(sink);
  desktop.attach_window(std::make_shared<GtkMainWindowHandle>(frame, web.widget(), alive));
  desktop.attach_dialogs(std::make_shared<GtkFileDialogs>(frame.window(), alive));
  // Closing the window ends gtk_main through this destroy handler.
  SignalConnection quit_on_destroy(frame.window(), "destroy",
                                   G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);

  web.configure_embedded_content();
  if (options.setup_mode) frame.apply_installer_adjustments();
  frame.show();
  web.load_interface();

  std::unique_ptr<SelfTest> self_test;
  if (options.self_test_screenshot) {
    self_test = std::make_unique<SelfTest>(frame.window(), web.view(), *options.self_test_screenshot, recording);
  }
  // The quit handler may run on any thread, so it posts gtk_main_quit to the main thread.
  if (options.quit != nullptr) options.quit->set_handler([] { post_to_ui([] { gtk_main_quit(); }); });
  gtk_main();
  if (options.quit != nullptr) options.quit->set_handler(nullptr);

  // Workers still waiting for the window give up from here on.
  alive->store(false);
  // The destroy handler is disconnected first. Then the event sink, window and dialog handles are
  // withdrawn and the bridge is detached, so nothing reaches the frame and web view, which are
  // destroyed when this function returns.
  quit_on_destroy.reset();
  events.detach(sink);
  desktop.attach_window(nullptr);
  desktop.attach_dialogs(nullptr);
  bridge->detach();
  // When a self test ran, it decides the exit status; otherwise the status is 0.
  return self_test ? self_test->exit_code() : 0;
}

}  // namespace brimvale::shell

// The window module's one entry point (shell/window_module.h).
extern "C" __attribute__((visibility("default"))) int brimvale_run_desktop(
    brimvale::DesktopShell& desktop, brimvale::EventHub& events, brimvale::Dispatcher& dispatcher,
    const brimvale::shell::AssetSource& assets, const brimvale::shell::DesktopOptions& options) {
  return brimvale::shell::run_desktop(desktop, events, dispatcher, assets, options);
}
// This check ties the exported signature to RunDesktopEntry, so a mismatch fails the build instead
// of the lookup at run time.
static_assert(std::is_same_v<decltype(&brimvale_run_desktop), brimvale::shell::RunDesktopEntry>,
              "the entry point must match what the executable looks up");
