/*
 * Talks to the CurseForge REST API. search_pairs maps a search onto query pairs through a fixed
 * table of classic client kinds. Every public method goes through request, which builds the
 * address and sends the API key. request also turns a transport failure, a non-2xx status or an
 * unparsable body into a CommandError. The public methods then take the data member of the answer,
 * with a fallback, and addon_files retries up to three times, waiting on the injected clock
 * between attempts.
 */
#include "sources/curseforge/curseforge_client.h"

#include "net/http_fetch.h"
#include "net/http_status.h"
#include "util/backoff.h"
#include "util/clock.h"
#include "util/strings.h"

#include <cstdlib>

namespace brimvale::curseforge {

namespace {

constexpr const char* kWorldOfWarcraft = "1";

// Built once on first use; find_client_kind returns pointers into it, which stay valid for the
// rest of the program.
const std::vector<ClientKind>& client_kinds() {
  static const std::vector<ClientKind> kinds = {
      {"vanilla-classic", 67408, {"1.15.7", "1.15.6", "1.15.5", "1.15.4", "1.15.3", "1.15.2", "1.15.1", "1.15.0"}},
      {"tbc-classic", 73246, {"2.5.4", "2.5.3", "2.5.2", "2.5.1"}},
      {"wotlk-classic", 73713, {"3.4.4", "3.4.3", "3.4.2", "3.4.1", "3.4.0"}},
      {"cata-classic", 77522, {"4.4.2", "4.4.1", "4.4.0"}},
  };
  return kinds;
}

// The member `data` of an answer; `fallback` when there is none.
nlohmann::ordered_json data_of(const nlohmann::ordered_json& answer, nlohmann::ordered_json fallback) {
  if (answer.is_object()) {
    if (auto it = answer.find("data"); it != answer.end()) return *it;
  }
  return fallback;
}

// Read at each request, so a key set while the program runs is used at once.
std::string api_key(const std::string& default_key) {
  // An unset, empty or whitespace-only variable falls back to the key from the build
  // configuration.
  const char* env = std::getenv("BRIMVALE_CURSEFORGE_API_KEY");
  std::string key = env != nullptr ? util::trim(env) : std::string();
  return key.empty() ? default_key : key;
}

}  // namespace

const ClientKind* find_client_kind(const std::string& name) {
  for (const auto& kind : client_kinds())
    if (name == kind.name) return &kind;
  return nullptr;
}

QueryPairs search_pairs(const SearchQuery& q) {
  const ClientKind* kind = find_client_kind(q.game_version);
  if (kind == nullptr) throw CommandError("UNSUPPORTED_VERSION", "Unsupported game version: " + q.game_version);
  // Defaults when the query leaves them out: sortField 1, sortOrder desc, index 0, pageSize 20.
  QueryPairs pairs = {
      {"gameId", kWorldOfWarcraft},
      {"gameVersionTypeId", std::to_string(kind->game_version_type_id)},
      {"sortField", std::to_string(q.sort_field.value_or(1))},
      {"sortOrder", q.sort_order.value_or("desc")},
      {"index", std::to_string(q.index.value_or(0))},
      {"pageSize", std::to_string(q.page_size.value_or(20))},
  };
  // One gameVersion pair per listed version, in table order; for tbc-classic that is four repeated
  // pairs.
  for (const char* version : kind->game_versions) pairs.emplace_back("gameVersion", version);
  if (q.search_filter) {
    // The filter is sent trimmed; one that is blank after trimming is left out.
    if (std::string filter = util::trim(*q.search_filter); !filter.empty()) pairs.emplace_back("searchFilter", filter);
  }
  if (q.category_id) pairs.emplace_back("categoryId", std::to_string(*q.category_id));
  return pairs;
}

CurseForgeClient::CurseForgeClient(const BuildConfig& config, Clock& clock)
    : client_(config),
      origin_(config.https_origin(config.hosts.curseforge_api)),
      default_key_(config.curseforge_api_key),
      clock_(clock) {}

nlohmann::ordered_json CurseForgeClient::request(const std::string& path, const QueryPairs& query) const {
  std::string target = origin_ + "/v1" + path;
  // A path that already carries a query, as categories passes, gets the encoded pairs joined with
  // '&' instead of '?'.
  if (!query.empty()) target += (path.find('?') == std::string::npos ? "?" : "&") + http::form_encode(query);
  auto url = http::parse_http_url(target);
  if (!url) throw CommandError::io("builder error: invalid URL");

  http::Request req;
  req.url = std::move(*url);
  req.timeout = kTimeout;
  req.headers.set("x-api-key", api_key(default_key_));
  req.headers.set("Accept", "application/json");
  http::FetchedResponse response;
  try {
    response = http::fetch(client_, req);
  } catch (const http::TransportError& e) {
    throw e.to_command_error();
  }
  const long status = response.head.status;
  // Any status outside 200..299 fails, with the status line and the raw body in the message.
  if (status < 200 || status > 299)
    throw CommandError::io("CurseForge API error: " + http::status_line(status) + " " + response.body);
  try {
    return nlohmann::ordered_json::parse(response.body);
  } catch (const nlohmann::json::exception& e) {
    throw CommandError::io(e.what());
  }
}

nlohmann::ordered_json CurseForgeClient::search(const SearchQuery& query) const {
  const nlohmann::ordered_json answer = request("/mods/search", search_pairs(query));
  // An answer without pagination still yields {totalCount: 0}, and one without data yields an
  // empty addon list.
  nlohmann::ordered_json pagination = {{"totalCount", 0}};
  if (answer.is_object()) {
    if (auto it = answer.find("pagination"); it != answer.end()) pagination = *it;
  }
  return {{"addons", data_of(answer, nlohmann::ordered_json::array())}, {"pagination", std::move(pagination)}};
}

nlohmann::ordered_json CurseForgeClient::addon_details(std::uint64_t addon_id) const {
  return data_of(request("/mods/" + std::to_string(addon_id), {}), nullptr);
}

nlohmann::ordered_json CurseForgeClient::download_url(std::uint64_t mod_id, std::uint64_t file_id) const {
  return data_of(request("/mods/" + std::to_string(mod_id) + "/files/" + std::to_string(file_id) + "/download-url", {}),
                 nullptr);
}

nlohmann::ordered_json CurseForgeClient::addon_files(std::uint64_t addon_id,
                                                     std::optional<std::uint64_t> game_version_type_id,
                                                     const std::optional<std::string>& game_version) const {
  QueryPairs query;
  if (game_version_type_id) query.emplace_back("gameVersionTypeId", std::to_string(*game_version_type_id));
  // The trim only decides whether the version is sent; the value itself goes out untrimmed.
  if (game_version && !util::trim(*game_version).empty()) query.emplace_back("gameVersion", *game_version);
  const std::string path = "/mods/" + std::to_string(addon_id) + "/files";

  // Files of a new upload can take a moment to show up: an empty list is asked again.
  std::optional<CommandError> failure;
  for (int n = 1; n <= 3; ++n) {
    // The wait for attempt n is linear_backoff of 500 ms at step n-1. It is spent after a failed
    // or empty attempt, never after a non-empty list.
    const auto wait = linear_backoff(std::chrono::milliseconds(500), n - 1);
    try {
      nlohmann::ordered_json files = data_of(request(path, query), nlohmann::ordered_json::array());
      if (files.is_array() && !files.empty()) return files;
      // A third empty list is returned as it is rather than treated as an error.
      if (n == 3) return files;
    } catch (const CommandError& e) {
      failure = e;
      clock_.sleep_for(wait);
      // Only the third failure is rethrown. Earlier ones are retried, and a later empty list is
      // returned even after a failure.
      if (n == 3) throw *failure;
      continue;
    }
    clock_.sleep_for(wait);
  }
  throw CommandError::io("Failed to fetch CurseForge files.");
}

nlohmann::ordered_json CurseForgeClient::categories() const {
  return category_tree(request("/categories?gameId=1", {}));
}

}  // namespace brimvale::curseforge
