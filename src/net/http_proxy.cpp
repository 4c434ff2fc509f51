/*
 * Carries out requests from the page under the outbound policy, on top of HttpClient. send
 * validates the URL, method and time-out, filters headers, prepares the body and installs a
 * redirect guard that applies the same host and scheme rules. It then runs up to three attempts,
 * each adding the web service's API key when needed. attempt collects the body and turns the
 * response into a ProxyResponse whose body is text or Base64. Transport failures are retried with
 * backoff for GET and HEAD only; all other failures become CommandError.
 */
#include "net/http_proxy.h"

#include "net/http_status.h"
#include "util/backoff.h"
#include "util/base64.h"
#include "util/clock.h"
#include "util/strings.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace brimvale {

namespace {

constexpr std::uint64_t kDefaultTimeoutMs = 60000;
constexpr std::uint64_t kMinTimeoutMs = 1000;
constexpr std::uint64_t kMaxTimeoutMs = 300000;
constexpr const char* kParseFailure = "Only http and https URLs are allowed.";
constexpr const char* kHttpsOnly = "Only HTTPS URLs can be requested from the native layer.";

CommandError invalid_url(std::string message) { return {"INVALID_URL", std::move(message)}; }

bool is_allowed_method(const std::string& method) {
  static const std::array<const char*, 6> methods = {"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE"};
  return std::any_of(methods.begin(), methods.end(), [&](const char* m) { return method == m; });
}

// Names are compared in lower case. A request with one of these names is not refused; send just
// drops that header.
bool is_forbidden_header(const std::string& name) {
  static const std::array<const char*, 8> names = {
      "host", "origin", "cookie", "referer", "connection", "content-length", "accept-encoding", "transfer-encoding"};
  const std::string lower = util::ascii_lower(name);
  return std::any_of(names.begin(), names.end(), [&](const char* n) { return lower == n; });
}

// Accepts only the HTTP token characters and refuses an empty name, so a name cannot carry a colon
// or whitespace.
bool is_token(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

// Control characters (line breaks above all) would let a value smuggle in more headers.
bool is_sendable_header_value(const std::string& value) {
  return std::all_of(value.begin(), value.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c == '\t' || (c >= 32 && c != 127);
  });
}

// Stricter than is_sendable_header_value: bytes of 128 and above also fail, so attempt blanks such
// response values.
bool is_visible_ascii(const std::string& value) {
  return std::all_of(value.begin(), value.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c == '\t' || (c >= 32 && c <= 126);
  });
}

// Why `text` is not standard padded Base64, in the decoder's words.
std::string base64_problem(const std::string& text) {
  auto in_alphabet = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
  };
  size_t padding_start = text.size();
  while (padding_start > 0 && text[padding_start - 1] == '=') --padding_start;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_alphabet(c) || (c == '=' && i >= padding_start)) continue;
    return "Invalid symbol " + std::to_string(static_cast<unsigned char>(c)) + ", offset " + std::to_string(i) + ".";
  }
  if (text.size() % 4 != 0) return "Invalid input length.";
  return "Invalid padding";
}

// "application/problem+json; charset=utf-8" counts as text because it contains "json".
bool is_text_content_type(const std::optional<std::string>& content_type) {
  if (!content_type) return false;
  const std::string type = util::ascii_lower(*content_type);
  if (type.starts_with("text/")) return true;
  for (const char* word : {"json", "xml", "javascript", "urlencoded"})
    if (util::contains(type, word)) return true;
  return false;
}

}  // namespace

HttpProxy::HttpProxy(const BuildConfig& config, Clock& clock)
    : client_(config), hosts_(config.hosts), default_api_key_(config.wp_api_key), clock_(clock) {}

ProxyResponse HttpProxy::send(const ProxyRequest& in) const {
  // Validation comes first; nothing is sent for a refused request.
  const std::string url_text = util::trim(in.url);
  const auto scheme = http::url_scheme(url_text);
  if (!scheme) throw invalid_url(kParseFailure);
  if (*scheme != "https") throw invalid_url(kHttpsOnly);
  auto url = http::parse_http_url(url_text);
  if (!url) throw invalid_url(kParseFailure);
  if (!hosts_.allows(url->host)) throw invalid_url("Host is not allowed: " + util::ascii_lower(url->host));

  // A method of " post " becomes "POST". A missing method means GET.
  const std::string method = in.method ? util::ascii_upper(util::trim(*in.method)) : std::string("GET");
  if (!is_allowed_method(method)) throw CommandError("INVALID_METHOD", "HTTP method is not allowed.");

  // A missing time-out gives 60000 ms, 500 becomes 1000, and 600000 becomes 300000.
  const std::uint64_t timeout_ms = std::clamp(in.timeout_ms.value_or(kDefaultTimeoutMs), kMinTimeoutMs, kMaxTimeoutMs);

  http::Request request;
  request.method = method;
  request.url = *url;
  request.timeout = std::chrono::milliseconds(timeout_ms);
  // A redirect must not lead the request (and its API key) where the page could not send it.
  request.redirect_guard = [this](const http::ParsedUrl& target) -> std::optional<std::string> {
    if (target.scheme != "https") return std::string(kHttpsOnly);
    if (!hosts_.allows(target.host)) return "Host is not allowed: " + util::ascii_lower(target.host);
    return std::nullopt;
  };
  for (const auto& [name, value] : in.headers) {
    // Forbidden, empty, malformed or unsendable headers are dropped silently. A repeated name, in
    // any case, keeps its last value.
    if (is_forbidden_header(name) || value.empty()) continue;
    if (!is_token(name) || !is_sendable_header_value(value)) continue;
    request.headers.set(name, value);
  }
  // A body given for GET or HEAD is ignored.
  if (in.body && method != "GET" && method != "HEAD") {
    if (in.body_encoding && *in.body_encoding == "base64") {
      const std::string encoded = util::trim(*in.body);
      auto decoded = util::base64_decode(encoded);
      if (!decoded) throw CommandError::io("Invalid request body: " + base64_problem(encoded));
      request.body = std::move(*decoded);
    } else {
      request.body = *in.body;
    }
  }

  // Only GET and HEAD are tried again, with three attempts in all.
  const int attempts = (method == "GET" || method == "HEAD") ? 3 : 1;
  for (int n = 1; n <= attempts; ++n) {
    // The request is copied for each attempt, so the key is looked up again each time. A caller's
    // own x-api-key is left as it is.
    http::Request this_attempt = request;
    if (hosts_.is_web_service(url->host) && !this_attempt.headers.has("x-api-key")) {
      // Read now, so a key changed while the program runs is used by the next request.
      const char* env = std::getenv("BRIMVALE_WP_API_KEY");
      // An unset or blank variable falls back to the configured key.
      std::string key = env != nullptr ? util::trim(env) : std::string();
      this_attempt.headers.set("x-api-key", key.empty() ? default_api_key_ : key);
    }
    try {
      return attempt(this_attempt);
    } catch (const http::TransportError& e) {
      // A CommandError thrown by the body cap is not a TransportError, so it passes through
      // without a retry.
      if (!e.retryable() || n == attempts) throw e.to_command_error();
      // The wait grows with the attempt index: 0 before the second attempt, 1 before the third.
      clock_.sleep_for(linear_backoff(std::chrono::milliseconds(250), n - 1));
    }
  }
  throw CommandError::io("HTTP request failed.");
}

ProxyResponse HttpProxy::attempt(const http::Request& request) const {
  http::BodyCollector body(kMaxBodyBytes, CommandError::io("Response is larger than 64MB."));
  const http::ResponseHead head = client_.send(request, body);

  ProxyResponse out;
  out.status = head.status;
  out.status_text = http::reason_phrase(head.status);
  for (const auto& [name, value] : head.headers)
    out.headers.emplace_back(name, is_visible_ascii(value) ? value : std::string());
  // The body is returned as text only when the content type is textual and the bytes are valid
  // UTF-8. Otherwise, for example for image/png or a mis-encoded text/html, it is returned as
  // Base64.
  if (is_text_content_type(head.header("content-type")) && util::is_valid_utf8(body.body)) {
    out.body = std::move(body.body);
  } else {
    out.body = util::base64_encode(body.body);
    out.base64 = true;
  }
  return out;
}

}  // namespace brimvale
