/*
 * Builds the BuildConfig from the compiled-in JSON text, optionally merged with an override file
 * named by BRIMVALE_CONFIG. Values are read leniently: a missing or non-string key gives an empty
 * string, except servicePort, whose bad values stop the load. load reads the override file and
 * turns JSON errors into std::runtime_error with a readable message.
 */
#include "appdata/build_config.h"
#include "fs/file_io.h"

#include "build_config_json.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <stdexcept>

namespace brimvale {

namespace {

// Yields an empty string both when the key is absent and when its value is not a string, so a
// number under a text key reads as empty.
std::string text_or(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

BuildConfig BuildConfig::from_json_text(const std::string& base, const std::string& override_text) {
  nlohmann::json merged = nlohmann::json::parse(base);
  if (!override_text.empty()) {
    nlohmann::json extra = nlohmann::json::parse(override_text);
    if (!extra.is_object()) throw std::runtime_error("the configuration override must be a JSON object");
    // merge_patch replaces keys one by one and descends into nested objects, so an override of
    // {"hosts":{"githubApi":"x"}} changes only that host; a null value removes the key, which then
    // reads as empty.
    merged.merge_patch(extra);
  }
  BuildConfig c;
  c.backend_url = text_or(merged, "backendUrl");
  const auto& h = merged.value("hosts", nlohmann::json::object());
  // Values are listed in the order of the HostRoles fields, since aggregate initialisation assigns
  // them by position.
  c.hosts = {text_or(h, "webService"),    text_or(h, "githubSite"),        text_or(h, "githubApi"),
             text_or(h, "githubArchive"), text_or(h, "githubUserContent"), text_or(h, "curseforgeSite"),
             text_or(h, "curseforgeApi"), text_or(h, "curseforgeCdn"),     text_or(h, "curseforgeOldCdn")};
  c.update_endpoint = text_or(merged, "updateEndpoint");
  c.update_public_key = text_or(merged, "updatePublicKey");
  const auto& keys = merged.value("apiKeys", nlohmann::json::object());
  c.wp_api_key = text_or(keys, "wp");
  c.curseforge_api_key = text_or(keys, "curseforge");
  for (const auto& host : merged.value("devLogNoiseHosts", nlohmann::json::array()))
    if (host.is_string()) c.dev_log_noise_hosts.push_back(host.get<std::string>());
  // An empty caFile is treated the same as an absent one.
  if (auto ca = text_or(merged, "caFile"); !ca.empty()) c.ca_file = ca;
  if (auto port = merged.find("servicePort"); port != merged.end()) {
    // Only integers from 1 to 65535 are accepted: 8443 becomes "8443", while 0, -1, 70000 or the
    // string "8443" throw; null counts as not set.
    if (port->is_number_unsigned() && port->get<unsigned>() > 0 && port->get<unsigned>() <= 65535)
      c.service_port = std::to_string(port->get<unsigned>());
    else if (!port->is_null())
      throw std::runtime_error("servicePort must be a port number");
  }
  return c;
}

std::string BuildConfig::https_origin(const std::string& host) const {
  return "https://" + host + (service_port ? ":" + *service_port : std::string());
}

BuildConfig BuildConfig::load() {
  std::string override_text;
  if (const char* file = std::getenv("BRIMVALE_CONFIG"); file != nullptr && *file != '\0') {
    try {
      override_text = file_io::read_file(file);
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("BRIMVALE_CONFIG names a file that cannot be read: ") + file + ": " +
                               e.what());
    }
  }
  // Only JSON parse and type errors are reworded here; the runtime_error for a non-object override
  // passes through unchanged.
  try {
    return from_json_text(generated::kBuildConfigJson, override_text);
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(std::string("the configuration override is not valid JSON: ") + e.what());
  }
}

}  // namespace brimvale
