#pragma once
#include "shell/gtk/signal_connection.h"

#include <webkit2/webkit2.h>

#include <vector>

namespace brimvale::shell {

// WebDriver control of the window, for end-to-end tests only (the --automation switch):
// WebKitWebDriver starts the program, connects through the web context, and every browsing
// context it asks for is the window's one web view, which was created for automation. When
// the driver closes that context (the end of its session), the window closes and the program ends.
class WindowAutomation {
public:
  WindowAutomation(WebKitWebContext* context, WebKitWebView* view);
  WindowAutomation(const WindowAutomation&) = delete;
  WindowAutomation& operator=(const WindowAutomation&) = delete;

private:
  static void on_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer self);
  static void on_close(WebKitWebView* view, gpointer);

  WebKitWebView* view_;
  std::vector<SignalConnection> signals_;
};

}  // namespace brimvale::shell
