#pragma once
#include <optional>
#include <string>
#include <vector>

namespace brimvale {

// Host names of each allowed-host role.
struct HostRoles {
  std::string web_service;
  std::string github_site;
  std::string github_api;
  std::string github_archive;
  std::string github_user_content;
  std::string curseforge_site;
  std::string curseforge_api;
  std::string curseforge_cdn;
  std::string curseforge_old_cdn;
};

// Values fixed at build time (config/build.json), which the development and test override
// file named by BRIMVALE_CONFIG may replace key by key.
struct BuildConfig {
  std::string backend_url;  // https, ends with "/"
  HostRoles hosts;
  std::string update_endpoint;
  std::string update_public_key;
  std::string wp_api_key;
  std::string curseforge_api_key;
  std::vector<std::string> dev_log_noise_hosts;
  std::optional<std::string> ca_file;  // extra trust anchors for tests
  // Port of every remote host role (tests run all roles on one local server); production
  // leaves it unset and uses the scheme's default.
  std::optional<std::string> service_port;

  // "https://<host>" plus ":<service_port>" when one is configured.
  std::string https_origin(const std::string& host) const;

  // The compiled-in configuration merged with the BRIMVALE_CONFIG file, if any.
  // A broken override file stops the program with a clear message (std::runtime_error).
  static BuildConfig load();
  // Builds from JSON text (compiled-in text merged with an override object).
  static BuildConfig from_json_text(const std::string& base, const std::string& override_text);
};

}  // namespace brimvale
