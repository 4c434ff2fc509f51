#include "net/http_url.h"

#include "util/strings.h"

#include <curl/curl.h>

#include <memory>

namespace brimvale::http {

namespace {

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

std::optional<std::string> part(CURLU* u, CURLUPart which, unsigned flags = 0) {
  char* out = nullptr;
  if (curl_url_get(u, which, &out, flags) != CURLUE_OK || out == nullptr) return std::nullopt;
  std::string text(out);
  curl_free(out);
  return text;
}

std::optional<ParsedUrl> describe(CURLU* u) {
  auto scheme = part(u, CURLUPART_SCHEME);
  // Punycode so that a non-ASCII name is compared in the form DNS would see.
  auto host = part(u, CURLUPART_HOST, CURLU_PUNYCODE);
  if (!host) host = part(u, CURLUPART_HOST);
  auto url = part(u, CURLUPART_URL, CURLU_PUNYCODE);
  if (!url) url = part(u, CURLUPART_URL);
  auto port = part(u, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || host->empty() || !url) return std::nullopt;
  const std::string lower_scheme = util::ascii_lower(*scheme);
  if (lower_scheme != "http" && lower_scheme != "https") return std::nullopt;
  return ParsedUrl{*url, lower_scheme, *host, port.value_or("")};
}

}  // namespace

bool ParsedUrl::same_origin(const ParsedUrl& other) const {
  return scheme == other.scheme && util::equals_ci(host, other.host) && port == other.port;
}

std::optional<std::string> url_scheme(std::string_view text) {
  auto is_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (text.empty() || !is_alpha(text[0])) return std::nullopt;
  for (size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') return util::ascii_lower(text.substr(0, i));
    if (!is_alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  return std::nullopt;
}

std::optional<ParsedUrl> parse_http_url(const std::string& text) {
  UrlHandle u(curl_url());
  // Blanks in the path or query are encoded, as browsers do; hosts with blanks still fail.
  if (!u || curl_url_set(u.get(), CURLUPART_URL, text.c_str(), CURLU_ALLOW_SPACE | CURLU_URLENCODE) != CURLUE_OK)
    return std::nullopt;
  return describe(u.get());
}

std::optional<ParsedUrl> resolve_location(const std::string& base, const std::string& location) {
  UrlHandle u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return std::nullopt;
  // Setting a relative reference on a handle that holds a URL resolves it against that URL.
  if (curl_url_set(u.get(), CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::nullopt;
  return describe(u.get());
}

}  // namespace brimvale::http
