/*
 * Owns the undecorated top-level window and carries out the window operations the page asks for.
 * MainWindowFrame sizes the window to the primary monitor's work area and styles its background
 * through its own CSS provider. It also keeps an extra reference, so the pointer stays valid after
 * GTK destroys the window. apply_installer_adjustments fixes a smaller, non-resizable size and
 * sets installer(). GtkWindowControls maps each WindowOp onto GTK calls on that frame and uses the
 * pointer position for drags started from the page.
 */
#include "shell/gtk/main_window.h"

#include "appdata/identity.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>

namespace brimvale::shell {

namespace {

constexpr int kInitialWidth = 1920, kInitialHeight = 1080;
constexpr int kMinWidth = 1280, kMinHeight = 720;
constexpr int kInstallerWidth = 780, kInstallerHeight = 540;

GdkRectangle work_area(GtkWindow* window) {
  // Without a display or monitor the area defaults to 1920×1080 at the origin, so the sizing below
  // keeps its full values.
  GdkRectangle area{0, 0, kInitialWidth, kInitialHeight};
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
  // When the display reports no primary monitor, the first monitor is used instead.
  if (monitor == nullptr && display != nullptr && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  if (monitor != nullptr) gdk_monitor_get_workarea(monitor, &area);
  return area;
}

GdkWindowEdge gdk_edge(ResizeEdge edge) {
  switch (edge) {
    case ResizeEdge::North: return GDK_WINDOW_EDGE_NORTH;
    case ResizeEdge::South: return GDK_WINDOW_EDGE_SOUTH;
    case ResizeEdge::East: return GDK_WINDOW_EDGE_EAST;
    case ResizeEdge::West: return GDK_WINDOW_EDGE_WEST;
    case ResizeEdge::NorthEast: return GDK_WINDOW_EDGE_NORTH_EAST;
    case ResizeEdge::NorthWest: return GDK_WINDOW_EDGE_NORTH_WEST;
    case ResizeEdge::SouthEast: return GDK_WINDOW_EDGE_SOUTH_EAST;
    case ResizeEdge::SouthWest: return GDK_WINDOW_EDGE_SOUTH_WEST;
  }
  // Reached only for a value outside the listed enumerators.
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

// The pointer position on the screen, which a drag started from the page needs.
bool pointer_position(GtkWindow* window, int& x, int& y) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return false;
  // The position is in screen coordinates, which the move and resize drags take; the screen itself
  // is not needed.
  gdk_device_get_position(pointer, nullptr, &x, &y);
  return true;
}

}  // namespace

MainWindowFrame::MainWindowFrame() {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  g_object_ref(window_);  // kept until our destructor, even after GTK destroys it
  gtk_widget_set_name(GTK_WIDGET(window_), "main");
  gtk_window_set_title(window_, kMainWindowTitle);
  gtk_window_set_decorated(window_, FALSE);
  gtk_window_set_resizable(window_, TRUE);
  gtk_window_set_position(window_, GTK_WIN_POS_CENTER);

  const GdkRectangle area = work_area(window_);
  GdkGeometry geometry{};
  // The minimum and default sizes never exceed the work area. On a 1366×768 area, for example, the
  // minimum is 1280×720 and the default is 1366×768.
  geometry.min_width = std::min(kMinWidth, area.width);
  geometry.min_height = std::min(kMinHeight, area.height);
  gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  gtk_window_set_default_size(window_, std::min(kInitialWidth, area.width), std::min(kInitialHeight, area.height));

  css_ = gtk_css_provider_new();
  // APPLICATION priority lets this provider's rule override the theme's background.
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window_)), GTK_STYLE_PROVIDER(css_),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The window starts with the dark #121212 background; nullptr is passed because the web view has
  // not been added yet.
  set_background({0x12, 0x12, 0x12}, nullptr);
}

MainWindowFrame::~MainWindowFrame() {
  // The window is destroyed here unless GTK is already destroying it, and the extra reference is
  // released last.
  if (!gtk_widget_in_destruction(GTK_WIDGET(window_))) gtk_widget_destroy(GTK_WIDGET(window_));
  g_object_unref(css_);
  g_object_unref(window_);
}

void MainWindowFrame::add_content(GtkWidget* content) { gtk_container_add(GTK_CONTAINER(window_), content); }

void MainWindowFrame::set_icon_png(std::string_view png_bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return;
  // Both the write and the close must succeed before the pixbuf is used; after a failed write the
  // loader is still closed before it is released.
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png_bytes.data()), png_bytes.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_icon(window_, icon);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
}

void MainWindowFrame::set_background(Rgb color, GtkWidget* web_view) {
  char css[96];
  // For the color {0x12, 0x12, 0x12} the rule reads "window#main { background-color: #121212; }",
  // which fits well within 96 bytes.
  std::snprintf(css, sizeof css, "window#main { background-color: #%02x%02x%02x; }", color.r, color.g, color.b);
  // Loading new data replaces the provider's previous rule.
  gtk_css_provider_load_from_data(css_, css, -1, nullptr);
  if (web_view != nullptr) {
    // Channels are scaled to the range 0 to 1, so 0x12 becomes about 0.071; alpha stays fully
    // opaque.
    const GdkRGBA rgba{color.r / 255.0, color.g / 255.0, color.b / 255.0, 1.0};
    webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(web_view), &rgba);
  }
}

void MainWindowFrame::apply_installer_adjustments() {
  installer_ = true;
  gtk_window_set_title(window_, kInstallerWindowTitle);
  gtk_window_set_resizable(window_, FALSE);  // also what keeps window managers from maximising it
  GdkGeometry geometry{};
  // Equal minimum and maximum hints pin the installer window at 780×540.
  geometry.min_width = geometry.max_width = kInstallerWidth;
  geometry.min_height = geometry.max_height = kInstallerHeight;
  gtk_window_set_geometry_hints(window_, nullptr, &geometry,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  gtk_window_set_default_size(window_, kInstallerWidth, kInstallerHeight);
  // gtk_window_resize applies the size to a window that may already have one, whereas the default
  // size only counts before the window is first shown.
  gtk_window_resize(window_, kInstallerWidth, kInstallerHeight);
  gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
}

void MainWindowFrame::show() {
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_present(window_);
}

nlohmann::json GtkWindowControls::run(WindowOp op, std::optional<ResizeEdge> edge) {
  GtkWindow* w = frame_.window();
  switch (op) {
    case WindowOp::Minimize: gtk_window_iconify(w); break;
    case WindowOp::ToggleMaximize:
      // ToggleMaximize does nothing on the installer window and replies with null.
      if (frame_.installer()) break;  // the installer window is never maximised
      if (gtk_window_is_maximized(w)) {
        gtk_window_unmaximize(w);
      } else {
        gtk_window_maximize(w);
      }
      break;
    // IsMaximized is the only operation that returns a value; every other operation returns null.
    case WindowOp::IsMaximized: return gtk_window_is_maximized(w) != FALSE;
    case WindowOp::Close: {
      // Later, so the reply to this call is not sent into a window being torn down.
      g_idle_add_full(
          G_PRIORITY_DEFAULT_IDLE,
          [](gpointer window) -> gboolean {
            // The added reference keeps the window pointer valid until this idle callback runs,
            // and g_object_unref drops it when the source is removed. The in-destruction check
            // skips a window that is already being torn down.
            if (!gtk_widget_in_destruction(GTK_WIDGET(window))) gtk_window_close(GTK_WINDOW(window));
            return G_SOURCE_REMOVE;
          },
          g_object_ref(w), g_object_unref);
      break;
    }
    case WindowOp::StartDrag:
    case WindowOp::StartResize: {
      int x = 0, y = 0;
      if (!pointer_position(w, x, y)) throw std::runtime_error("No pointer device is available.");
      if (op == WindowOp::StartDrag) {
        gtk_window_begin_move_drag(w, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
      } else if (gtk_window_get_resizable(w)) {
        gtk_window_begin_resize_drag(w, gdk_edge(*edge), GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
      }
      break;
    }
  }
  return nullptr;
}

}  // namespace brimvale::shell
