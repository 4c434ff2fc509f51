#pragma once
#include "appdata/build_config.h"
#include "net/http_client.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>

namespace brimvale::github {

// The token for API requests: BRIMVALE_GITHUB_TOKEN read now and trimmed; nothing when blank.
std::optional<std::string> api_token();

// Sets "Authorization: Bearer <token>" when a token is configured. The value never goes to
// logs or error texts.
void add_token_header(http::HeaderList& headers);

struct ApiAnswer {
  long status = 0;
  nlohmann::json body;  // null when the body is not JSON
};

// GET requests to the GitHub REST API host.
class ApiClient {
public:
  static constexpr std::chrono::seconds kTimeout{30};

  explicit ApiClient(const BuildConfig& config);

  // `path` starts with '/' and may carry a query. Throws CommandError (the transport
  // error conversion) when the exchange fails; any status is an answer.
  ApiAnswer get(const std::string& path) const;

private:
  http::HttpClient client_;
  std::string origin_;
};

}  // namespace brimvale::github
