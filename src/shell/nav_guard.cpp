/*
 * Classifies URLs for the navigation guard by plain string scanning. scheme_of, url_host and
 * url_origin take a URL apart, and decide combines the scheme, the host and the kind of navigation
 * into Allow, OpenExternal or Deny. New-window requests look only at the trimmed text's prefix;
 * other navigations look at the parsed scheme and, for http(s), at the host.
 */
#include "shell/nav_guard.h"

#include "util/strings.h"

#include <array>

namespace brimvale::shell {

namespace {

// Scheme per RFC 3986 (letter, then letters, digits, "+", "-", "."), lower-cased; "" if none.
std::string scheme_of(std::string_view url) {
  const auto colon = url.find(':');
  // No colon or an empty scheme gives "".
  if (colon == std::string_view::npos || colon == 0) return {};
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = url[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    // The first character must be a letter: "mailto:x" gives "mailto", "1ab:x" gives "".
    if (!letter && !(i > 0 && other)) return {};
  }
  return util::ascii_lower(url.substr(0, colon));
}

bool is_local_host(const std::string& host) {
  static constexpr std::array<std::string_view, 4> exact = {"localhost", "127.0.0.1", "ipc.localhost",
                                                            "asset.localhost"};
  for (auto h : exact) {
    if (host == h) return true;
  }
  // Longer than ".localhost" itself, so "a.localhost" counts but ".localhost" alone does not.
  return host.size() > 10 && host.ends_with(".localhost");
}

bool is_own_scheme(const std::string& scheme) {
  return scheme == kAppScheme || scheme == "ipc" || scheme == "data" || scheme == "blob" || scheme == "about" ||
         scheme == "asset";
}

}  // namespace

std::string url_host(std::string_view url) {
  const auto start = url.find("://");
  if (start == std::string_view::npos) return {};
  std::string_view rest = url.substr(start + 3);
  rest = rest.substr(0, rest.find_first_of("/?#\\"));
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  if (!rest.empty() && rest.front() == '[') {
    const auto close = rest.find(']');
    return close == std::string_view::npos ? std::string() : util::ascii_lower(rest.substr(1, close - 1));
  }
  return util::ascii_lower(rest.substr(0, rest.find(':')));
}

std::string url_origin(std::string_view url) {
  const std::string scheme = scheme_of(url);
  const auto start = url.find("://");
  if (scheme.empty() || start != scheme.size()) return {};
  std::string_view authority = url.substr(start + 3);
  authority = authority.substr(0, authority.find_first_of("/?#\\"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  if (authority.empty()) return {};
  return scheme + "://" + util::ascii_lower(authority);
}

NavDecision decide(std::string_view url, NavKind kind) {
  if (kind == NavKind::NewWindow) {
    const std::string t = util::trim(url);
    const bool web = t.starts_with("https://") || t.starts_with("http://");
    return web ? NavDecision::OpenExternal : NavDecision::Deny;
  }
  const std::string scheme = scheme_of(url);
  // Own schemes are allowed for main frames and subframes alike.
  if (is_own_scheme(scheme)) return NavDecision::Allow;
  if (scheme == "http" || scheme == "https") {
    // Subframes may load any http(s) address; main frames only loopback and ".localhost" hosts.
    if (kind == NavKind::SubFrame || is_local_host(url_host(url))) return NavDecision::Allow;
    return NavDecision::OpenExternal;
  }
  return NavDecision::Deny;
}

}  // namespace brimvale::shell
