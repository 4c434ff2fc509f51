#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace brimvale::http {

// An absolute URL as libcurl's parser reads it. The request goes to `url`, the parser's own
// rendering, so the host that was checked is the host that is contacted.
struct ParsedUrl {
  std::string url;     // normalised text handed to the transfer
  std::string scheme;  // lower case
  std::string host;    // as parsed; IPv6 literals keep their brackets
  std::string port;    // explicit or the scheme's default

  // Same scheme, host (ignoring case) and port.
  bool same_origin(const ParsedUrl& other) const;
};

// The scheme of `text` when it starts with one ("HTTPS://x" -> "https"), else nothing.
std::optional<std::string> url_scheme(std::string_view text);

// Parses an absolute http(s) URL; nothing when it does not parse or has no host.
std::optional<ParsedUrl> parse_http_url(const std::string& text);

// Resolves a redirect's Location value against the URL it came from.
std::optional<ParsedUrl> resolve_location(const std::string& base, const std::string& location);

}  // namespace brimvale::http
