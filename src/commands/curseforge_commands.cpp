/*
 * Registers the CurseForge commands, each of which passes its accepted arguments to the client and
 * returns the client's JSON unchanged. All of them are Async, so they may run at the same time on
 * the pool rather than queue behind the sync worker.
 */
#include "commands/command_areas.h"
#include "sources/curseforge/curseforge_client.h"

namespace brimvale {

using nlohmann::ordered_json;

void register_curseforge_commands(CommandTable& table, curseforge::CurseForgeClient& curseforge) {
  // Only gameVersion is required; every optional reader yields nullopt when its key is missing or
  // null.
  table.add({"curseforge_search",
             Mode::Async,
             {arg("gameVersion", ArgType::String), opt("searchFilter", ArgType::String),
              opt("categoryId", ArgType::Unsigned), opt("sortField", ArgType::Unsigned),
              opt("sortOrder", ArgType::String), opt("index", ArgType::Unsigned), opt("pageSize", ArgType::Unsigned)},
             [&curseforge](const Args& a) {
               // The braced list fills the search request by position, so its order must match the
               // request's member order.
               return curseforge.search({a.str("gameVersion"), a.opt_str("searchFilter"), a.opt_u64("categoryId"),
                                         a.opt_u64("sortField"), a.opt_str("sortOrder"), a.opt_u64("index"),
                                         a.opt_u64("pageSize")});
             }});

  table.add(
      {"curseforge_addon_details", Mode::Async, {arg("addonId", ArgType::Unsigned)}, [&curseforge](const Args& a) {
         return curseforge.addon_details(a.u64("addonId"));
       }});

  table.add({"curseforge_addon_files",
             Mode::Async,
             {arg("addonId", ArgType::Unsigned), opt("gameVersionTypeId", ArgType::Unsigned),
              opt("gameVersion", ArgType::String)},
             [&curseforge](const Args& a) {
               // Both filters are optional and are passed on separately; the body does not combine
               // them.
               return curseforge.addon_files(a.u64("addonId"), a.opt_u64("gameVersionTypeId"),
                                             a.opt_str("gameVersion"));
             }});

  // Takes no arguments; an empty reader list is still checked.
  table.add({"curseforge_categories", Mode::Async, {}, [&curseforge](const Args&) { return curseforge.categories(); }});

  // Both ids are required, since a file is named by its mod and file id together.
  table.add({"curseforge_download_url",
             Mode::Async,
             {arg("modId", ArgType::Unsigned), arg("fileId", ArgType::Unsigned)},
             [&curseforge](const Args& a) { return curseforge.download_url(a.u64("modId"), a.u64("fileId")); }});
}

}  // namespace brimvale
