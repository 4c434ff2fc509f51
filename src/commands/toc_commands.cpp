/*
 * Gives the page read access to addon TOC headers, a way to rewrite an addon's version, and a scan
 * of an addons folder. Each path argument goes through paths::AllowedPath::check against user_data
 * before any file is read or written, and the scan also requires validate_addons_dir. Replies are
 * built by hand, so an absent optional text becomes JSON null.
 */
#include "addons/addon_scan.h"
#include "addons/toc.h"
#include "addons/toc_update.h"
#include "commands/command_areas.h"
#include "errors/command_error.h"
#include "fs/paths.h"
#include "fs/user_data.h"
#include "game/game_files.h"

namespace brimvale {

using nlohmann::ordered_json;

namespace {

// Turns an empty optional into an explicit JSON null, so the key is still sent when there is no
// text.
ordered_json optional_text(const std::optional<std::string>& text) {
  return text ? ordered_json(*text) : ordered_json(nullptr);
}

// Copies each scan result field by field into an object with a fixed key order, then places the
// folder list beside the results.
ordered_json scan_to_json(const AddonFolderScan& scan) {
  ordered_json results = ordered_json::array();
  for (const auto& r : scan.results) {
    ordered_json item;
    item["folder"] = r.folder;
    item["folderPath"] = r.folderPath;
    item["tocFile"] = r.tocFile;
    item["brimvaleFile"] = r.brimvaleFile;
    item["tocExists"] = r.tocExists;
    item["brimvaleExists"] = r.brimvaleExists;
    item["tocVersion"] = r.tocVersion;
    item["brimvaleContent"] = optional_text(r.brimvaleContent);
    results.push_back(std::move(item));
  }
  ordered_json out;
  out["folders"] = scan.folders;
  out["results"] = std::move(results);
  return out;
}

}  // namespace

void register_toc_commands(CommandTable& table, const UserData& user_data, Clock& clock) {
  // The three readers share one shape: check the path, read the TOC, pick a header.
  auto reader = [&user_data](auto pick) {
    return [&user_data, pick](const Args& a) -> ordered_json {
      return pick(game_files::read_utf8_file(paths::AllowedPath::check(a.str("tocFilePath"), user_data)));
    };
  };
  table.add({"read_toc_title", Mode::Sync, {arg("tocFilePath", ArgType::String)}, reader([](const std::string& text) {
               return optional_text(toc::title_from(text));
             })});
  table.add({"read_toc_version", Mode::Sync, {arg("tocFilePath", ArgType::String)}, reader([](const std::string& text) {
               return optional_text(toc::version_from(text));
             })});
  table.add(
      {"read_toc_dependencies", Mode::Sync, {arg("tocFilePath", ArgType::String)}, reader([](const std::string& text) {
         return ordered_json(toc::dependencies_from(text));
       })});

  table.add({"update_toc_version",
             Mode::Sync,
             {arg("addonPath", ArgType::String), arg("version", ArgType::String)},
             [&user_data, &clock](const Args& a) -> ordered_json {
               update_toc_version(paths::AllowedPath::check(a.str("addonPath"), user_data), a.str("version"), clock);
               return nullptr;
             }});

  table.add(
      {"scan_addon_folder_metadata", Mode::Sync, {arg("addonsDir", ArgType::String)}, [&user_data](const Args& a) {
         const auto dir = paths::AllowedPath::check(a.str("addonsDir"), user_data);
         // A path that passes the user-data check but fails validate_addons_dir throws here,
         // before any folder is scanned.
         paths::validate_addons_dir(dir);
         return scan_to_json(scan_addon_folders(dir));
       }});
}

}  // namespace brimvale
