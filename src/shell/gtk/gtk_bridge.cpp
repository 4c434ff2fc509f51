/*
 * Carries page messages between the web view and the dispatcher on the GTK main thread. install()
 * registers a message handler in an isolated script world and injects the relay and marker scripts
 * for the allowed origins. Incoming JSON is parsed and then handled in one of three ways: window
 * operations are answered at once, invocations go to the dispatcher, and a Ready message marks the
 * page ready. Replies and events return as scripts evaluated in the page. The generation counter,
 * bumped for each committed document, drops replies meant for a replaced page, and events wait in
 * a bounded queue until the page reports ready.
 */
#include "shell/gtk/gtk_bridge.h"

#include "shell/gtk/page_scripts.h"
#include "shell/gtk/ui_thread.h"
#include "shell/nav_guard.h"
#include "shell/page_messages.h"

#include <algorithm>
#include <iostream>

namespace brimvale::shell {

namespace {

constexpr const char* kHandlerName = "brimvale";
constexpr const char* kBridgeWorld = "brimvale-bridge";
// Once this many events are held, each new one pushes out the oldest.
constexpr std::size_t kMaxHeldEvents = 1000;

class BridgeEventSink : public EventSink {
public:
  explicit BridgeEventSink(std::weak_ptr<GtkBridge> bridge) : bridge_(std::move(bridge)) {}
  void deliver(const std::string& name, const std::string& payload_json) override {
    // deliver may be called on any thread. The event is moved to the main thread, and the weak
    // pointer drops it once the bridge is gone.
    post_to_ui([bridge = bridge_, name, payload_json] {
      if (auto b = bridge.lock()) b->push_event(name, payload_json);
    });
  }

private:
  std::weak_ptr<GtkBridge> bridge_;
};

}  // namespace

GtkBridge::GtkBridge(Dispatcher& dispatcher, WindowControls& window, std::vector<std::string> origins)
    : dispatcher_(dispatcher), window_(window), origins_(std::move(origins)) {}

void GtkBridge::install(WebKitUserContentManager* content, WebKitWebView* view) {
  view_ = view;
  std::vector<std::string> patterns;
  for (const auto& origin : origins_) patterns.push_back(origin + "/*");
  std::vector<const gchar*> allow;
  for (const auto& p : patterns) allow.push_back(p.c_str());
  allow.push_back(nullptr);

  webkit_user_content_manager_register_script_message_handler_in_world(content, kHandlerName, kBridgeWorld);
  message_signal_ = SignalConnection(content, (std::string("script-message-received::") + kHandlerName).c_str(),
                                     G_CALLBACK(on_script_message), this);
  // Isolated world: relays the page's posts to the handler, which the page itself cannot see.
  WebKitUserScript* relay = webkit_user_script_new_for_world(
      brimvale_page_script_relay, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      kBridgeWorld, allow.data(), nullptr);
  // Main world: tells the page's transport that it runs inside the window.
  WebKitUserScript* marker = webkit_user_script_new(brimvale_page_script_marker, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow.data(), nullptr);
  // The content manager keeps its own references to the scripts, so the local ones are released
  // right after.
  webkit_user_content_manager_add_script(content, relay);
  webkit_user_content_manager_add_script(content, marker);
  webkit_user_script_unref(relay);
  webkit_user_script_unref(marker);
}

void GtkBridge::detach() {
  message_signal_.reset();
  view_ = nullptr;
  held_events_.clear();
}

std::shared_ptr<EventSink> GtkBridge::event_sink() { return std::make_shared<BridgeEventSink>(weak_from_this()); }

void GtkBridge::page_committed(const std::string& uri) {
  ++generation_;
  ready_ = false;
  // Bumping the generation makes replies to calls from the old document fail the check in
  // deliver_reply. Clearing ready_ holds events until the new page sends Ready.
  committed_origin_ = url_origin(uri);
}

bool GtkBridge::origin_allowed(const std::string& origin) const {
  return std::find(origins_.begin(), origins_.end(), origin) != origins_.end();
}

void GtkBridge::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  // A value that is not a string is dropped without a log line; a null string becomes empty and
  // then fails parsing.
  if (value == nullptr || !jsc_value_is_string(value)) return;
  gchar* text = jsc_value_to_string(value);
  std::string message = text != nullptr ? text : "";
  g_free(text);
  static_cast<GtkBridge*>(self)->on_message(message);
}

void GtkBridge::on_message(const std::string& text) {
  // After detach() view_ is null, and every message is ignored.
  if (view_ == nullptr) return;
  // Belt and braces: the relay is only injected into the app's own documents anyway.
  if (!origin_allowed(committed_origin_)) {
    std::cerr << "[Brimvale] Bridge message from a foreign document ignored\n";
    return;
  }
  auto message = parse_page_message(text);
  if (!message) {
    std::cerr << "[Brimvale] Unreadable bridge message ignored\n";
    return;
  }
  switch (message->kind) {
    case PageMessage::Kind::Ready: {
      ready_ = true;
      // The queue is moved out and cleared before replay, because a moved-from deque has no
      // guaranteed contents. Events replay in the order they arrived.
      auto held = std::move(held_events_);
      held_events_.clear();
      for (const auto& script : held) evaluate(script);
      break;
    }
    case PageMessage::Kind::Window:
      // Window operations run synchronously on the main thread and reply under the same call id.
      evaluate(reply_script(message->id, run_window_message(window_, message->name, message->edge)));
      break;
    case PageMessage::Kind::Invoke: {
      // The dispatcher may reply on another thread. The generation and id are captured now, and
      // the reply is posted back to the main thread, where an expired weak pointer drops it.
      const auto generation = generation_;
      const auto id = message->id;
      std::weak_ptr<GtkBridge> weak = weak_from_this();
      dispatcher_.invoke(message->name, std::move(message->args), [weak, generation, id](Reply reply) {
        post_to_ui([weak, generation, id, envelope = reply_envelope(reply)] {
          if (auto self = weak.lock()) self->deliver_reply(generation, id, envelope);
        });
      });
      break;
    }
  }
}

void GtkBridge::deliver_reply(std::uint64_t generation, std::uint64_t id, const std::string& envelope) {
  // A reply meant for a page that has since been replaced must not reach the new one,
  // whose call numbers start again at 1.
  if (generation != generation_) return;
  evaluate(reply_script(id, envelope));
}

void GtkBridge::push_event(const std::string& name, const std::string& payload_json) {
  std::string script = event_script(name, payload_json);
  if (ready_) {
    evaluate(script);
    return;
  }
  // With 1000 scripts already held, the 1001st event evicts the oldest, so the queue keeps the
  // newest 1000.
  if (held_events_.size() >= kMaxHeldEvents) held_events_.pop_front();
  held_events_.push_back(std::move(script));
}

void GtkBridge::evaluate(const std::string& script) {
  if (view_ == nullptr) return;
  // No callback is passed, so results and script errors are not observed.
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

}  // namespace brimvale::shell
