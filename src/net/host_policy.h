#pragma once
#include "appdata/build_config.h"

#include <string>
#include <string_view>
#include <vector>

namespace brimvale::http {

// The hosts the page may reach through the core, built from the configured host roles.
// Hosts are compared without trailing dots and in ASCII lower case; IP literals never pass.
class AllowedHosts {
public:
  explicit AllowedHosts(const HostRoles& roles);

  bool allows(std::string_view host) const;
  // The web-service domain or one of its subdomains (these requests carry its API key).
  bool is_web_service(std::string_view host) const;

  // Trailing dots removed, ASCII lower case.
  static std::string normalize(std::string_view host);
  static bool is_ip_literal(std::string_view host);

private:
  enum class Match { DomainAndSubdomains, SubdomainsOnly, ExactHost };
  struct Rule {
    std::string name;
    Match match;
  };
  static bool matches(const Rule& rule, const std::string& host);

  Rule web_service_;
  std::vector<Rule> rules_;
};

}  // namespace brimvale::http
