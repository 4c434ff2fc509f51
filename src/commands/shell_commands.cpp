/*
 * Connects the page to the desktop shell for app info, the window colour, opening URLs and paths,
 * revealing files and the open-file dialog. Dialog options go through two stages:
 * check_open_dialog_options rejects malformed shapes while arguments are validated, then
 * open_dialog_request reads the checked object into an OpenDialogRequest. This split is why the
 * reader can call get without repeating the type checks.
 */
#include "appdata/identity.h"
#include "commands/command_areas.h"
#include "host/desktop_shell.h"

namespace brimvale {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Returns the first problem found, or nullopt; what names only the outer container, because a bad
// element always reports "expected a string".
std::optional<std::string> expect_strings(const json& value, const std::string& what) {
  if (!value.is_array()) return "invalid type: " + describe_json_value(value) + ", expected " + what;
  for (const auto& item : value) {
    if (!item.is_string()) return "invalid type: " + describe_json_value(item) + ", expected a string";
  }
  return std::nullopt;
}

// OpenDialogOptions: optional `properties` (strings) and `filters` ({name, extensions}).
std::optional<std::string> check_open_dialog_options(const json& v) {
  if (!v.is_object()) return "invalid type: " + describe_json_value(v) + ", expected struct OpenDialogOptions";
  // A missing properties key and a null one are both taken as not given, and the same holds for
  // filters below.
  if (auto p = v.find("properties"); p != v.end() && !p->is_null()) {
    if (auto problem = expect_strings(*p, "a sequence")) return problem;
  }
  if (auto f = v.find("filters"); f != v.end() && !f->is_null()) {
    if (!f->is_array()) return "invalid type: " + describe_json_value(*f) + ", expected a sequence";
    for (const auto& filter : *f) {
      if (!filter.is_object()) return "invalid type: " + describe_json_value(filter) + ", expected struct DialogFilter";
      // Presence is checked before types, so {"name": "Zips"} fails with "missing field
      // `extensions`" before name is ever checked.
      for (const char* key : {"name", "extensions"}) {
        if (!filter.contains(key)) return std::string("missing field `") + key + "`";
      }
      if (!filter["name"].is_string())
        return "invalid type: " + describe_json_value(filter["name"]) + ", expected a string";
      if (auto problem = expect_strings(filter["extensions"], "a sequence")) return problem;
    }
  }
  return std::nullopt;
}

// Reads leniently: a non-object gives a default request, and a properties or filters value that is
// not an array is skipped.
OpenDialogRequest open_dialog_request(const json& options) {
  OpenDialogRequest request;
  if (!options.is_object()) return request;
  if (auto p = options.find("properties"); p != options.end() && p->is_array()) {
    // pick_folder turns true if any entry equals "openDirectory"; other property values have no
    // effect here.
    for (const auto& item : *p) request.pick_folder = request.pick_folder || item == "openDirectory";
  }
  std::vector<DialogFilter> filters;
  if (auto f = options.find("filters"); f != options.end() && f->is_array()) {
    for (const auto& filter : *f) {
      filters.push_back({filter["name"].get<std::string>(), filter["extensions"].get<std::vector<std::string>>()});
    }
  }
  // Even an empty filter list is passed through effective_filters rather than skipped.
  request.filters = effective_filters(filters);
  return request;
}

}  // namespace

void register_shell_commands(CommandTable& table, DesktopShell& shell) {
  table.add({"get_app_info", Mode::Sync, {}, [](const Args&) {
               // Every field comes from a constant, so this reply never touches settings or the
               // shell.
               return ordered_json{{"version", kAppVersion}, {"platform", kPlatformName}, {"name", kProductName}};
             }});

  table.add(
      {"set_window_background", Mode::Sync, {arg("color", ArgType::String)}, [&shell](const Args& a) -> ordered_json {
         shell.set_window_background(a.str("color"));
         return nullptr;
       }});

  table.add({"open_external_url", Mode::Sync, {arg("url", ArgType::String)}, [&shell](const Args& a) -> ordered_json {
               shell.open_external_url(a.str("url"));
               return nullptr;
             }});

  table.add({"open_path", Mode::Sync, {arg("path", ArgType::String)}, [&shell](const Args& a) -> ordered_json {
               shell.open_path(a.str("path"));
               return nullptr;
             }});

  table.add(
      {"show_item_in_folder", Mode::Sync, {arg("filePath", ArgType::String)}, [&shell](const Args& a) -> ordered_json {
         shell.show_item_in_folder(a.str("filePath"));
         return nullptr;
       }});

  // Async: the dialog blocks until the user answers, and the sync queue must keep moving.
  table.add({"show_open_dialog",
             Mode::Async,
             {structure("options", true, check_open_dialog_options)},
             [&shell](const Args& a) {
               // The shell's answer is converted to JSON unchanged.
               return ordered_json(shell.show_open_dialog(open_dialog_request(a.value("options"))));
             }});
}

}  // namespace brimvale
