#pragma once
// Helpers for the window and shell tests: a throw-away home folder and recording fakes of
// the window, the dialogs and the desktop opener.
#include "app/app_context.h"
#include "app/command_registry.h"
#include "bridge/dispatcher.h"
#include "fake_clock.h"
#include "host/desktop_shell.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace brimvale::shell_test {

// A fresh temp folder that HOME and the XDG folders point into while it lives.
class TempHome {
public:
  TempHome() {
    char tmpl[] = "/tmp/brimvale-shell-test-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    setenv("HOME", root_.c_str(), 1);
    for (const char* v : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "BRIMVALE_CONFIG"}) unsetenv(v);
  }
  ~TempHome() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  const std::filesystem::path& path() const { return root_; }

private:
  std::filesystem::path root_;
};

class FakeWindow : public MainWindow {
public:
  void set_background(Rgb color) override {
    if (fail) throw std::runtime_error("window system said no");
    colors.push_back(color);
  }
  bool fail = false;
  std::vector<Rgb> colors;
};

class FakeDialogs : public FileDialogs {
public:
  std::optional<std::string> pick_open(const OpenDialogRequest& request) override {
    std::lock_guard lock(mutex);
    requests.push_back(request);
    return answer;
  }
  std::mutex mutex;
  std::optional<std::string> answer;
  std::vector<OpenDialogRequest> requests;
};

class FakeOpener : public Opener {
public:
  void open_url(const std::string& url) override { record("url", url); }
  void open_path(const std::filesystem::path& path) override { record("path", path.string()); }
  void reveal(const std::filesystem::path& path) override { record("reveal", path.string()); }
  std::string fail_with;           // non-empty: every call fails with this text
  std::vector<std::string> calls;  // "url https://..." etc.

private:
  void record(const std::string& kind, const std::string& what) {
    if (!fail_with.empty()) throw std::runtime_error(fail_with);
    calls.push_back(kind + " " + what);
  }
};

// An application with fakes attached, driven through the dispatcher like the page does.
struct ShellHarness {
  TempHome home;
  test::FakeClock clock;
  AppContext app{BuildConfig::load(), clock};
  CommandTable table = build_command_table(app);
  Dispatcher dispatcher{table};
  std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>();
  std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
  std::shared_ptr<FakeOpener> opener = std::make_shared<FakeOpener>();

  ShellHarness() {
    app.shell.attach_window(window);
    app.shell.attach_dialogs(dialogs);
    app.shell.set_opener(opener);
  }
  Reply call(const std::string& name, nlohmann::json args) { return dispatcher.invoke_and_wait(name, std::move(args)); }
};

}  // namespace brimvale::shell_test
