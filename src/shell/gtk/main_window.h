#pragma once
#include "host/desktop_shell.h"
#include "shell/window_ops.h"

#include <gtk/gtk.h>

#include <string>

namespace brimvale::shell {

// The program's single top-level window ("main"): no system decorations (the page draws
// its own title bar), 1920x1080 logical pixels at first and at least 1280x720, both capped
// to the screen's work area, centred, on a #121212 background.
class MainWindowFrame {
public:
  MainWindowFrame();
  ~MainWindowFrame();
  MainWindowFrame(const MainWindowFrame&) = delete;
  MainWindowFrame& operator=(const MainWindowFrame&) = delete;

  GtkWindow* window() const { return window_; }
  void add_content(GtkWidget* content);
  void set_icon_png(std::string_view png_bytes);
  // The colour behind the page, on the window and on the web view (main thread).
  void set_background(Rgb color, GtkWidget* web_view);
  // Setup mode: the fixed 780x540 installer window, titled "Brimvale Installer".
  void apply_installer_adjustments();
  void show();
  bool installer() const { return installer_; }

private:
  GtkWindow* window_ = nullptr;  // owned by GTK's toplevel list until destroyed
  GtkCssProvider* css_ = nullptr;
  bool installer_ = false;
};

// Window operations for the page's title bar, run on the main thread.
class GtkWindowControls : public WindowControls {
public:
  explicit GtkWindowControls(MainWindowFrame& frame) : frame_(frame) {}
  nlohmann::json run(WindowOp op, std::optional<ResizeEdge> edge) override;

private:
  MainWindowFrame& frame_;
};

}  // namespace brimvale::shell
