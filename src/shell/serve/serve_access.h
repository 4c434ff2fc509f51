#pragma once
#include <string>
#include <string_view>

namespace brimvale::shell {

// Who may talk to the browser-mode server: only pages it served itself, reached through its
// own loopback address, holding the random token it printed.
struct ServeAccessRules {
  int port = 0;
  std::string token;

  // "brimvale-token-<port>": one cookie per server, since cookies ignore ports.
  std::string cookie_name() const;
  // True when the Host header names this server on loopback (defeats DNS rebinding).
  bool host_allowed(std::string_view host_header) const;
  // True when there is no Origin header or it is this server's own origin.
  bool origin_allowed(std::string_view origin_header, bool present) const;
  // True when any of the three carries exactly the token (compared in constant time).
  bool token_allowed(std::string_view query_token, std::string_view cookie_header, std::string_view token_header) const;
};

// The value of cookie `name` in a Cookie header, or "".
std::string cookie_value(std::string_view cookie_header, std::string_view name);

// 32 random bytes as lower-case hex.
std::string random_token();

}  // namespace brimvale::shell
