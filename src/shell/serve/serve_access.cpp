#include "shell/serve/serve_access.h"

#include "util/strings.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace brimvale::shell {

namespace {

bool same_secret(std::string_view given, const std::string& expected) {
  // A length mismatch returns early, so only the length, not the content, shows in timing; an
  // empty expected token matches nothing, not even an empty one.
  if (given.size() != expected.size() || expected.empty()) return false;
  return sodium_memcmp(given.data(), expected.data(), expected.size()) == 0;
}

}  // namespace

std::string ServeAccessRules::cookie_name() const { return "brimvale-token-" + std::to_string(port); }

bool ServeAccessRules::host_allowed(std::string_view host_header) const {
  const std::string host = util::ascii_lower(host_header);
  const std::string suffix = ":" + std::to_string(port);
  return host == "127.0.0.1" + suffix || host == "localhost" + suffix;
}

bool ServeAccessRules::origin_allowed(std::string_view origin_header, bool present) const {
  if (!present) return true;
  const std::string origin = util::ascii_lower(origin_header);
  const std::string suffix = ":" + std::to_string(port);
  // Only the http scheme matches, since the server speaks plain HTTP.
  return origin == "http://127.0.0.1" + suffix || origin == "http://localhost" + suffix;
}

bool ServeAccessRules::token_allowed(std::string_view query_token, std::string_view cookie_header,
                                     std::string_view token_header) const {
  // Any single matching source is enough; absent sources arrive as "" and never match.
  return same_secret(query_token, token) || same_secret(cookie_value(cookie_header, cookie_name()), token) ||
         same_secret(token_header, token);
}

std::string cookie_value(std::string_view cookie_header, std::string_view name) {
  std::size_t pos = 0;
  while (pos < cookie_header.size()) {
    auto end = cookie_header.find(';', pos);
    if (end == std::string_view::npos) end = cookie_header.size();
    std::string pair = util::trim(cookie_header.substr(pos, end - pos));
    const auto eq = pair.find('=');
    // The first pair whose name matches exactly wins, and the value is everything after its first
    // '=': "a=1; brimvale-token-8123=ab=c" gives "ab=c".
    if (eq != std::string::npos && std::string_view(pair).substr(0, eq) == name) return pair.substr(eq + 1);
    pos = end + 1;
  }
  return {};
}

std::string random_token() {
  // libsodium must be initialised before randombytes_buf; repeated calls are harmless.
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
  std::array<unsigned char, 32> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  // 32 bytes make 64 hex digits, plus the terminating NUL that sodium_bin2hex writes.
  std::array<char, 65> hex{};
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  return std::string(hex.data(), 64);
}

}  // namespace brimvale::shell
