/*
 * Opens URIs and paths with the desktop's default application through GIO. It reveals a path by
 * first asking FileManager1 over the session D-Bus to show the item, and falls back to opening the
 * parent folder. Failures become std::runtime_error carrying GLib's message.
 */
#include "platform/opener.h"

#include "platform/posix/glib_handles.h"

#include <gio/gio.h>

#include <stdexcept>

namespace brimvale::platform {

namespace {

std::string file_uri(const std::filesystem::path& path) {
  GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
  GCharPtr uri(g_file_get_uri(file.get()));
  // An empty string means GIO produced no URI; open_path_with_default_app turns that into an
  // error.
  return uri ? std::string(uri.get()) : std::string();
}

// org.freedesktop.FileManager1.ShowItems, offered by the common file managers.
bool show_items_over_dbus(const std::string& uri, std::string& error_text) {
  ErrorSlot err;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, err.out()));
  if (!bus) {
    error_text = err.message();
    return false;
  }
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&uris, "s", uri.c_str());
  ErrorSlot call_err;
  // g_variant_new ends the builder, the call takes the floating arguments, and 5000 ms bounds the
  // wait; the trailing "" is an empty startup id.
  GVariantPtr reply(g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, call_err.out()));
  if (!reply) {
    error_text = call_err.message();
    return false;
  }
  return true;
}

}  // namespace

void open_uri_with_default_app(const std::string& uri) {
  ErrorSlot err;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, err.out())) throw std::runtime_error(err.message());
}

void open_path_with_default_app(const std::filesystem::path& path) {
  const std::string uri = file_uri(path);
  if (uri.empty()) throw std::runtime_error("The path cannot be expressed as a file URI.");
  open_uri_with_default_app(uri);
}

void reveal_in_file_manager(const std::filesystem::path& path) {
  std::string dbus_error;
  if (show_items_over_dbus(file_uri(path), dbus_error)) return;
  try {
    // When the path has no parent part, such as a bare name, the path itself is opened.
    open_path_with_default_app(path.parent_path().empty() ? path : path.parent_path());
  } catch (const std::exception& e) {
    // Both reasons are joined when the D-Bus attempt also reported one.
    throw std::runtime_error(dbus_error.empty() ? e.what() : dbus_error + "; " + e.what());
  }
}

}  // namespace brimvale::platform
