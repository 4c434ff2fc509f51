#pragma once
#include "host/desktop_shell.h"

#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace brimvale::shell {

// Stands in for the desktop opener during the self-test: records instead of launching.
class RecordingOpener : public Opener {
public:
  void open_url(const std::string& url) override;
  void open_path(const std::filesystem::path& path) override;
  void reveal(const std::filesystem::path& path) override;
  bool saw(const std::string& url) const;

private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
};

// `brimvale --self-test-screenshot FILE`: checks the real window end to end and exits.
// It waits until the page shows the app's name and version (a command round trip through
// the window's bridge), then until that has been painted: two animation frames in the page,
// two frames of the window, and a capture of the window that does not look blank (captured
// again until it does not). It saves that capture as PNG, then sends the page to
// an outside address and checks that the page stays and the system browser is asked instead.
// Prints "self-test: ..." lines; the exit status is 0 only when every step passed.
class SelfTest {
public:
  SelfTest(GtkWindow* window, WebKitWebView* view, std::filesystem::path screenshot,
           std::shared_ptr<RecordingOpener> opener);
  ~SelfTest();
  SelfTest(const SelfTest&) = delete;
  SelfTest& operator=(const SelfTest&) = delete;

  int exit_code() const { return exit_code_; }

private:
  enum class Stage { WaitPage, Paint, Navigate, WaitBrowser, CheckStayed, Done };
  static gboolean tick(gpointer self);
  static gboolean window_frame(GtkWidget* widget, GdkFrameClock* clock, gpointer self);
  void enter(Stage stage);
  void time_out();
  void step();
  void probe();
  void on_probe(const std::string& json);
  void wait_for_page_frames();
  void on_page_frames(bool ok, const std::string& error);
  void capture();
  void finish(int code, const std::string& message);

  GtkWindow* window_;
  WebKitWebView* view_;
  std::filesystem::path screenshot_;
  std::shared_ptr<RecordingOpener> opener_;
  Stage stage_ = Stage::WaitPage;
  bool busy_ = false;          // an asynchronous step is under way; ticks only watch the clock
  gint64 stage_deadline_ = 0;  // monotonic microseconds
  guint frame_callback_ = 0;   // window frame callback, set while waiting for window frames
  int window_frames_left_ = 0;
  int blank_captures_ = 0;
  GdkPixbuf* last_blank_ = nullptr;  // kept to save when the window never gets painted
  bool reported_window_ = false;
  bool reported_frame_error_ = false;
  int exit_code_ = 1;
  guint timer_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace brimvale::shell
