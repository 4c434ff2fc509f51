/*
 * Hands the window's one web view to WebDriver sessions: the constructor allows automation on the
 * context, each started session gets the product name and version plus an answer for new browsing
 * contexts, and a close request from the page destroys the whole window.
 */
#include "shell/gtk/automation.h"

#include "appdata/identity.h"

#include <cstdio>
#include <iostream>

namespace brimvale::shell {

WindowAutomation::WindowAutomation(WebKitWebContext* context, WebKitWebView* view) : view_(view) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  signals_.emplace_back(context, "automation-started", G_CALLBACK(on_started), this);
  signals_.emplace_back(view, "close", G_CALLBACK(on_close), nullptr);
  std::cerr << "[Brimvale] WebDriver automation is allowed (--automation)\n";
}

void WindowAutomation::on_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self_ptr) {
  auto* self = static_cast<WindowAutomation*>(self_ptr);
  unsigned major = 0, minor = 0, micro = 0;
  // Parts missing from kAppVersion stay 0, so "2.5" is reported as 2.5.0.
  std::sscanf(kAppVersion, "%u.%u.%u", &major, &minor, &micro);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, kProductName);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // One "create-web-view" connection is added for each started session and is kept in signals_
  // with the others.
  self->signals_.emplace_back(session, "create-web-view", G_CALLBACK(on_create_web_view), self);
  std::cerr << "[Brimvale] WebDriver session " << webkit_automation_session_get_id(session) << " started\n";
}

WebKitWebView* WindowAutomation::on_create_web_view(WebKitAutomationSession*, gpointer self_ptr) {
  // The program has one window: every browsing context the driver asks for is its view.
  return static_cast<WindowAutomation*>(self_ptr)->view_;
}

void WindowAutomation::on_close(WebKitWebView* view, gpointer) {
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
  // gtk_widget_get_toplevel returns the view itself when it sits in no window, so this check keeps
  // a bare view from being destroyed.
  if (gtk_widget_is_toplevel(window)) gtk_widget_destroy(window);
}

}  // namespace brimvale::shell
