#pragma once
#include "platform/posix/glib_handles.h"
#include "shell/assets.h"
#include "shell/gtk/signal_connection.h"

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brimvale::shell {

struct WebViewConfig {
  std::filesystem::path data_dir;         // web storage of the view
  std::filesystem::path cache_dir;        // its caches
  std::optional<std::string> dev_server;  // development builds load the page from here
  bool developer_tools = false;
  std::function<void(const std::string&)> open_external;  // the system browser
};

// The window's web view: the interface documents come from memory through the "brimvale"
// scheme with the content security policy; the navigation guard keeps the view on the app;
// pop-up windows and downloads are refused.
class AppWebView {
public:
  AppWebView(const AssetSource& assets, WebViewConfig config);
  ~AppWebView();
  AppWebView(const AppWebView&) = delete;
  AppWebView& operator=(const AppWebView&) = delete;

  WebKitWebView* view() const { return view_.get(); }
  GtkWidget* widget() const { return GTK_WIDGET(view_.get()); }
  WebKitUserContentManager* content() const { return content_.get(); }
  // The origins of the interface documents: the app scheme and, in development, the server.
  std::vector<std::string> app_origins() const;

  // Embedded third-party content: tracking prevention off; new-window requests go to the
  // system browser and downloads are cancelled. Problems become diagnostic lines.
  void configure_embedded_content();
  // Called with the URI of every document committed in the main frame.
  void on_main_frame_committed(std::function<void(const std::string&)> callback);
  void load_interface();

private:
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer);
  void serve(WebKitURISchemeRequest* request);
  void open_external(const std::string& uri) const;

  const AssetSource& assets_;
  WebViewConfig config_;
  platform::GObjectPtr<WebKitWebsiteDataManager> data_;
  platform::GObjectPtr<WebKitWebContext> context_;
  platform::GObjectPtr<WebKitUserContentManager> content_;
  platform::GObjectPtr<WebKitWebView> view_;
  std::function<void(const std::string&)> committed_;
  std::vector<SignalConnection> signals_;
};

}  // namespace brimvale::shell
