// The reference for the window rows of the performance table: the least a GTK + WebKitGTK
// program does to show a page and hear back from it. Prints "ready" once the page has
// painted twice; with --stay it keeps running so its memory can be read.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <cstdio>
#include <cstring>

static const char* const kPage =
    "<!doctype html><html><head><meta charset='utf-8'><title>Reference</title></head>"
    "<body style='margin:0;background:#121212;color:#e8e6e1;font:15px sans-serif'>"
    "<h1>Brimvale</h1><p>1.0.0</p><script>"
    "requestAnimationFrame(() => requestAnimationFrame(() =>"
    " window.webkit.messageHandlers.ready.postMessage('ready')));"
    "</script></body></html>";

static gboolean stay = FALSE;

static void on_ready(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
  std::puts("ready");
  std::fflush(stdout);
  if (!stay) gtk_main_quit();
}

int main(int argc, char** argv) {
  stay = argc > 1 && std::strcmp(argv[1], "--stay") == 0;
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // The size the program's own window opens at on a 1920x1080 screen: a smaller reference
  // would paint fewer pixels.
  gtk_window_set_default_size(GTK_WINDOW(window), 1920, 1080);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(manager, "ready");
  g_signal_connect(manager, "script-message-received::ready", G_CALLBACK(on_ready), nullptr);
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(manager);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "https://reference.invalid/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
