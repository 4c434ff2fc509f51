#pragma once
#include "appdata/build_config.h"
#include "net/http_client.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brimvale {
class Clock;
}

namespace brimvale::curseforge {

// CurseForge's version identifiers of one classic client kind.
struct ClientKind {
  const char* name;
  std::uint64_t game_version_type_id;
  std::vector<const char*> game_versions;  // sent in this order
};

// The kind of `name` (exact match), or nothing when CurseForge has no mapping for it.
const ClientKind* find_client_kind(const std::string& name);

struct SearchQuery {
  std::string game_version;
  std::optional<std::string> search_filter;
  std::optional<std::uint64_t> category_id;
  std::optional<std::uint64_t> sort_field;
  std::optional<std::string> sort_order;
  std::optional<std::uint64_t> index;
  std::optional<std::uint64_t> page_size;
};

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// The query pairs of a search, in the order they are sent. Throws UNSUPPORTED_VERSION.
QueryPairs search_pairs(const SearchQuery& query);

// The category tree (parentCategories, childCategories, allCategories) of an answer of
// /categories: World of Warcraft addon categories only, without the class entry itself.
nlohmann::ordered_json category_tree(const nlohmann::ordered_json& answer);

// The CurseForge REST API (/v1 on the API host) with the API key. Every failure is a
// CommandError.
class CurseForgeClient {
public:
  static constexpr std::chrono::seconds kTimeout{20};

  // `clock` waits between the attempts of addon_files.
  CurseForgeClient(const BuildConfig& config, Clock& clock);

  nlohmann::ordered_json search(const SearchQuery& query) const;
  nlohmann::ordered_json addon_details(std::uint64_t addon_id) const;
  nlohmann::ordered_json addon_files(std::uint64_t addon_id, std::optional<std::uint64_t> game_version_type_id,
                                     const std::optional<std::string>& game_version) const;
  nlohmann::ordered_json download_url(std::uint64_t mod_id, std::uint64_t file_id) const;
  nlohmann::ordered_json categories() const;

  // The parsed answer of GET /v1<path>?<query>.
  nlohmann::ordered_json request(const std::string& path, const QueryPairs& query) const;

private:
  http::HttpClient client_;
  std::string origin_;
  std::string default_key_;
  Clock& clock_;
};

}  // namespace brimvale::curseforge
