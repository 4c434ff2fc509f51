/*
 * Decides which hosts network requests may reach. Each configured role becomes a rule with a match
 * kind. Host names are compared after trailing dots are dropped and letters are lowered, and IP
 * literals are refused by both checks. is_web_service applies the web-service rule on its own.
 */
#include "net/host_policy.h"

#include "util/strings.h"

namespace brimvale::http {

AllowedHosts::AllowedHosts(const HostRoles& roles)
    : web_service_{normalize(roles.web_service), Match::DomainAndSubdomains} {
  // The web-service rule is also kept separately, so is_web_service can test it without the other
  // rules.
  rules_ = {
      web_service_,
      {normalize(roles.github_site), Match::DomainAndSubdomains},
      {normalize(roles.github_user_content), Match::SubdomainsOnly},
      {normalize(roles.curseforge_site), Match::ExactHost},
      {normalize(roles.curseforge_api), Match::ExactHost},
      {normalize(roles.curseforge_cdn), Match::SubdomainsOnly},
      {normalize(roles.curseforge_old_cdn), Match::SubdomainsOnly},
  };
}

std::string AllowedHosts::normalize(std::string_view host) {
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);
  return util::ascii_lower(host);
}

bool AllowedHosts::is_ip_literal(std::string_view host) {
  if (host.starts_with('[')) return true;  // IPv6
  // As URL parsers do: a name whose last label is a number is an IPv4 address
  // ("127.1", "0x7f.0.0.1" included).
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);
  // Only the last label decides: "127.1" ends in "1" and "0x7f.0.0.1" ends in "1", so both are
  // addresses, while "example.com" ends in "com".
  const auto dot = host.rfind('.');
  std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  if (last.empty()) return false;
  std::string_view digits = last;
  bool hex = false;
  if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
    hex = true;
  }
  for (char c : digits) {
    const bool ok = (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    if (!ok) return false;
  }
  return true;
}

bool AllowedHosts::matches(const Rule& rule, const std::string& host) {
  if (rule.name.empty()) return false;  // an unconfigured role admits nothing
  const bool exact = host == rule.name;
  // The character before the suffix must be a dot: for the rule "example.org", "a.example.org"
  // matches but "badexample.org" does not.
  const bool subdomain = host.size() > rule.name.size() + 1 && host.ends_with(rule.name) &&
                         host[host.size() - rule.name.size() - 1] == '.';
  switch (rule.match) {
    case Match::DomainAndSubdomains: return exact || subdomain;
    case Match::SubdomainsOnly: return subdomain;
    case Match::ExactHost: return exact;
  }
  return false;
}

bool AllowedHosts::allows(std::string_view host) const {
  if (is_ip_literal(host)) return false;
  const std::string h = normalize(host);
  // A host made only of dots normalizes to an empty string and is refused.
  if (h.empty()) return false;
  for (const auto& rule : rules_)
    if (matches(rule, h)) return true;
  return false;
}

bool AllowedHosts::is_web_service(std::string_view host) const {
  return !is_ip_literal(host) && matches(web_service_, normalize(host));
}

}  // namespace brimvale::http
