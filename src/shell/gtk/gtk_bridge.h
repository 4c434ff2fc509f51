#pragma once
#include "bridge/dispatcher.h"
#include "shell/gtk/signal_connection.h"
#include "shell/window_ops.h"
#include "util/events.h"

#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace brimvale::shell {

// The window's end of the command bridge. The page posts JSON text to a script message
// handler that lives in an isolated script world; only a script injected into the app's
// own top-level documents can reach it, so embedded frames and foreign pages cannot.
// Replies and events go back through post_to_ui() and one page function.
class GtkBridge : public std::enable_shared_from_this<GtkBridge> {
public:
  // `origins`: the origins whose documents may use the bridge ("brimvale://app", and the
  // development server in development builds).
  GtkBridge(Dispatcher& dispatcher, WindowControls& window, std::vector<std::string> origins);

  // Registers the handler and the bridge scripts; call before the view loads anything.
  void install(WebKitUserContentManager* content, WebKitWebView* view);
  // A new document was committed in the main frame: replies to the old one are dropped and
  // events wait until the new one says it is ready.
  void page_committed(const std::string& uri);
  // Stops all page traffic (the window is going away).
  void detach();

  // The transport for EventHub: may be called from any thread.
  std::shared_ptr<EventSink> event_sink();
  // Main thread: hands an event to the page, or holds it until the page is ready.
  void push_event(const std::string& name, const std::string& payload_json);

private:
  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
  void on_message(const std::string& text);
  void deliver_reply(std::uint64_t generation, std::uint64_t id, const std::string& envelope);
  void evaluate(const std::string& script);
  bool origin_allowed(const std::string& origin) const;

  Dispatcher& dispatcher_;
  WindowControls& window_;
  std::vector<std::string> origins_;
  WebKitWebView* view_ = nullptr;  // owned by the window
  SignalConnection message_signal_;
  std::string committed_origin_;
  std::uint64_t generation_ = 0;
  bool ready_ = false;
  std::deque<std::string> held_events_;  // scripts waiting for the page to be ready
};

}  // namespace brimvale::shell
