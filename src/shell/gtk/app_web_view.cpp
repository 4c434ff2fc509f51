/*
 * Hosts the interface in a WebKitGTK web view. The constructor builds a private data manager,
 * context and view, registers the application scheme served from an AssetSource, and connects the
 * navigation signals. serve answers scheme requests, while on_decide_policy and on_load_failed
 * pass each URI through decide and then allow it, drop it or hand it to open_external.
 * configure_embedded_content and on_main_frame_committed add optional behaviour, and
 * load_interface starts the first page.
 */
#include "shell/gtk/app_web_view.h"

#include "appdata/identity.h"
#include "shell/content_policy.h"
#include "shell/nav_guard.h"

#include <libsoup/soup.h>

#include <iostream>

namespace brimvale::shell {

namespace {

// Ends a scheme request with a not-found error; it is used for foreign origins, rejected keys and
// missing assets.
void finish_not_found(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// A navigation the user asked for (a click, a form) rather than one a script or an
// embedded frame started. WebKitGTK does not tell main-frame from subframe navigations at
// this point, so only these are judged as the window's own; the rest are judged as frames
// and the main frame's response (or failure) is checked again below.
bool user_initiated(WebKitNavigationAction* action) {
  // Link clicks and form submissions count regardless of gesture; other navigation types count
  // only when WebKit reports a user gesture.
  switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return true;
    default: return webkit_navigation_action_is_user_gesture(action) != FALSE;
  }
}

}  // namespace

AppWebView::AppWebView(const AssetSource& assets, WebViewConfig config) : assets_(assets), config_(std::move(config)) {
  const std::string data_dir = config_.data_dir.string();
  const std::string cache_dir = config_.cache_dir.string();
  // Website data and cache go to the folders from the config rather than the defaults.
  data_.reset(webkit_website_data_manager_new("base-data-directory", data_dir.c_str(), "base-cache-directory",
                                              cache_dir.c_str(), nullptr));
  context_.reset(webkit_web_context_new_with_website_data_manager(data_.get()));
  // One page for the whole life of the window: no back/forward page cache, and no in-memory
  // resource cache beside the network process's disk cache (the page's own files come from
  // the executable).
  webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // Requests on kAppScheme reach serve through on_scheme_request, with this object as user data.
  webkit_web_context_register_uri_scheme(context_.get(), kAppScheme, on_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
  content_.reset(webkit_user_content_manager_new());

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_user_agent(settings, kUserAgent);
  webkit_settings_set_enable_developer_extras(settings, config_.developer_tools);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // Only a view made for automation can be handed to a WebDriver session.
  auto* view =
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager", content_.get(),
                   "settings", settings, "is-controlled-by-automation", config_.automation ? TRUE : FALSE, nullptr);
  g_object_unref(settings);
  // g_object_ref_sink takes over the floating reference of the new widget, so view_ owns it
  // outright.
  view_.reset(WEBKIT_WEB_VIEW(g_object_ref_sink(view)));

  signals_.emplace_back(view_.get(), "decide-policy", G_CALLBACK(on_decide_policy), this);
  signals_.emplace_back(view_.get(), "load-failed", G_CALLBACK(on_load_failed), this);
  signals_.emplace_back(view_.get(), "load-changed", G_CALLBACK(on_load_changed), this);
  // Created last, once the context and view it drives exist.
  if (config_.automation) automation_ = std::make_unique<WindowAutomation>(context_.get(), view_.get());
}

AppWebView::~AppWebView() {
  // The automation, built on the context and view, is released first, then the signal entries.
  automation_.reset();
  signals_.clear();
}

std::vector<std::string> AppWebView::app_origins() const {
  std::vector<std::string> origins{kAppOrigin};
  // The development server is included when configured, reduced to its origin by url_origin.
  if (config_.dev_server) origins.push_back(url_origin(*config_.dev_server));
  return origins;
}

// Turns tracking prevention off and connects handlers that refuse new web views and cancel
// downloads; each call connects them again, so it belongs once per view.
void AppWebView::configure_embedded_content() {
  if (data_) {
    webkit_website_data_manager_set_itp_enabled(data_.get(), FALSE);
  } else {
    std::cerr << "[Brimvale] Web view data manager unavailable for tracking prevention\n";
  }
  signals_.emplace_back(view_.get(), "create", G_CALLBACK(on_create), this);
  signals_.emplace_back(context_.get(), "download-started", G_CALLBACK(on_download_started), this);
}

void AppWebView::on_main_frame_committed(std::function<void(const std::string&)> callback) {
  committed_ = std::move(callback);
}

void AppWebView::load_interface() {
  // With a development server the page comes from its root; otherwise it comes from index.html on
  // the app origin.
  const std::string entry = config_.dev_server ? *config_.dev_server + "/" : std::string(kAppOrigin) + "/index.html";
  webkit_web_view_load_uri(view_.get(), entry.c_str());
}

void AppWebView::open_external(const std::string& uri) const {
  // Without a configured opener, external URIs are dropped with no effect.
  if (config_.open_external) config_.open_external(uri);
}

void AppWebView::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<AppWebView*>(self)->serve(request);
}

void AppWebView::serve(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // A request whose URI has an origin other than kAppOrigin is refused even though it uses the
  // scheme.
  if (uri == nullptr || url_origin(uri) != kAppOrigin) return finish_not_found(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  const auto key = asset_key_for(path != nullptr ? path : "");
  // A path that asset_key_for rejects yields no key and ends as not found without any lookup.
  const auto asset = key ? assets_.find(*key) : std::nullopt;
  if (!asset) return finish_not_found(request);

  // The bytes live in the executable for its whole life: no copy, nothing to free.
  platform::GObjectPtr<GInputStream> stream(
      g_memory_input_stream_new_from_data(asset->bytes.data(), static_cast<gssize>(asset->bytes.size()), nullptr));
  platform::GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(asset->bytes.size())));
  const std::string mime(asset->mime_type);
  webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  // nosniff keeps the web view from guessing a type other than the one given.
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  // Only HTML documents carry the policy; scripts and other files get the plain headers.
  if (asset->is_document) {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                content_security_policy(config_.dev_server).c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

gboolean AppWebView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer self_ptr) {
  auto* self = static_cast<AppWebView*>(self_ptr);
  auto apply = [&](NavDecision verdict, const std::string& uri) {
    if (verdict == NavDecision::Allow) {
      webkit_policy_decision_use(decision);
      return;
    }
    // Ignore and OpenExternal both drop the navigation; OpenExternal also passes the URI to the
    // configured opener.
    if (verdict == NavDecision::OpenExternal) self->open_external(uri);
    webkit_policy_decision_ignore(decision);
  };

  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
      webkit_policy_decision_ignore(decision);  // would be a download: never
      return TRUE;
    }
    // Subresource responses keep WebKit's default handling. Only the main frame's main document is
    // judged again, as MainFrame, which catches navigations that passed earlier as SubFrame.
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    apply(decide(uri != nullptr ? uri : "", NavKind::MainFrame), uri != nullptr ? uri : "");
    return TRUE;
  }

  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string uri = raw != nullptr ? raw : "";
  // The verdict only decides whether open_external is called; the request itself is always
  // ignored.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    const NavDecision verdict = decide(uri, NavKind::NewWindow);
    if (verdict == NavDecision::OpenExternal) self->open_external(uri);
    webkit_policy_decision_ignore(decision);  // never a second window
    return TRUE;
  }
  // Returning TRUE tells WebKit the decision was made here.
  apply(decide(uri, user_initiated(action) ? NavKind::MainFrame : NavKind::SubFrame), uri);
  return TRUE;
}

gboolean AppWebView::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self_ptr) {
  auto* self = static_cast<AppWebView*>(self_ptr);
  // Refused by the guard: the current page simply stays.
  if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
    return TRUE;
  }
  // A script sent the window itself to an outside site and it failed before answering:
  // keep the page (no error page) and let the system browser try.
  const NavDecision verdict = decide(uri != nullptr ? uri : "", NavKind::MainFrame);
  // Allowed URIs keep WebKit's default failure handling, such as its error page.
  if (verdict == NavDecision::Allow) return FALSE;
  if (verdict == NavDecision::OpenExternal) self->open_external(uri);
  return TRUE;
}

void AppWebView::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self_ptr) {
  auto* self = static_cast<AppWebView*>(self_ptr);
  // Only the commit stage is reported, and only when a callback was set with
  // on_main_frame_committed.
  if (event != WEBKIT_LOAD_COMMITTED || !self->committed_) return;
  const char* uri = webkit_web_view_get_uri(view);
  self->committed_(uri != nullptr ? uri : "");
}

// Returning null means no new web view is created for a request to open a new window.
GtkWidget* AppWebView::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void AppWebView::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  // Every download is cancelled as soon as it starts.
  webkit_download_cancel(download);
}

}  // namespace brimvale::shell
