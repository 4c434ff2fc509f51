/*
 * Reads an optional token from the environment and sends GET requests to the configured API host,
 * with the token as a bearer header when one is set. get returns the status and the parsed body
 * without judging the status; only transport failures become CommandErrors.
 */
#include "sources/github/github_api.h"

#include "net/http_fetch.h"
#include "util/json_strict.h"
#include "util/strings.h"

#include <cstdlib>

namespace brimvale::github {

// Read at each call, so a token set or cleared while the program runs applies from the next
// request.
std::optional<std::string> api_token() {
  const char* env = std::getenv("BRIMVALE_GITHUB_TOKEN");
  std::string token = env != nullptr ? util::trim(env) : std::string();
  if (token.empty()) return std::nullopt;
  return token;
}

void add_token_header(http::HeaderList& headers) {
  if (auto token = api_token()) headers.set("Authorization", "Bearer " + *token);
}

ApiClient::ApiClient(const BuildConfig& config)
    : client_(config), origin_(config.https_origin(config.hosts.github_api)) {}

ApiAnswer ApiClient::get(const std::string& path) const {
  auto url = http::parse_http_url(origin_ + path);
  if (!url) throw CommandError::io("builder error: invalid URL");
  http::Request request;
  request.url = std::move(*url);
  request.timeout = kTimeout;
  request.headers.set("Accept", "application/vnd.github+json");
  add_token_header(request.headers);
  try {
    http::FetchedResponse response = http::fetch(client_, request);
    nlohmann::json body = util::parse_json_or_discarded(response.body);
    // A body that does not parse as JSON becomes null rather than an error.
    if (body.is_discarded()) body = nullptr;
    return {response.head.status, std::move(body)};
  } catch (const http::TransportError& e) {
    throw e.to_command_error();
  }
}

}  // namespace brimvale::github
