#pragma once
#include "appdata/build_config.h"
#include "net/host_policy.h"
#include "net/http_client.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brimvale {

class Clock;

// A request the page hands to the core, as it arrived.
struct ProxyRequest {
  std::string url;
  std::optional<std::string> method;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  std::optional<std::string> body_encoding;
  std::optional<std::uint64_t> timeout_ms;
};

struct ProxyResponse {
  long status = 0;
  std::string status_text;
  // Lower-case names in arrival order; a repeated name appears again (the last one wins).
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // text, or Base64 when `base64`
  bool base64 = false;
};

// Performs the page's requests under the outbound request policy: HTTPS only, allowed hosts
// only (on every redirect hop too), a fixed set of methods, filtered headers, the web
// service's API key added, retries for GET/HEAD, at most 64 MiB of body.
class HttpProxy {
public:
  static constexpr std::uint64_t kMaxBodyBytes = 64ull * 1024 * 1024;

  // `clock` waits between the attempts of a retried request.
  HttpProxy(const BuildConfig& config, Clock& clock);

  // Throws CommandError.
  ProxyResponse send(const ProxyRequest& request) const;

private:
  ProxyResponse attempt(const http::Request& request) const;

  http::HttpClient client_;
  http::AllowedHosts hosts_;
  std::string default_api_key_;
  Clock& clock_;
};

}  // namespace brimvale
