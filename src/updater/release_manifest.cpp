/*
 * Parses the JSON release manifest into a ReleaseManifest and compares semantic versions.
 * parse_semver splits a version text into three numeric core fields and pre-release identifiers,
 * dropping build metadata. compare_versions orders two parsed versions by their core fields, then
 * by compare_pre. parse_release_manifest calls compare_versions against "0.0.0" only to check that
 * the version parses. It takes url and signature from the target's platform entry whenever a
 * platforms key exists.
 */
#include "updater/release_manifest.h"

#include "util/strings.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <vector>

namespace brimvale {

namespace {

struct Semver {
  unsigned long long major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;
};

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Keeps empty parts, e.g. "1..2" gives {"1", "", "2"}, so callers can reject them.
std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  for (;;) {
    const auto end = s.find(sep, begin);
    parts.emplace_back(s.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
    if (end == std::string_view::npos) return parts;
    begin = end + 1;
  }
}

// A numeric field has no leading zero unless it is "0" itself: "07" is refused, while "0" and "70"
// pass.
bool numeric_id(std::string_view s) { return all_digits(s) && (s.size() == 1 || s[0] != '0'); }

std::optional<Semver> parse_semver(std::string_view text) {
  // Build metadata after '+' is cut first so it never takes part in ordering; the first '-' then
  // starts the pre-release, and later dashes stay inside it.
  if (auto plus = text.find('+'); plus != std::string_view::npos) text = text.substr(0, plus);
  std::string_view core = text, pre;
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    core = text.substr(0, dash);
    pre = text.substr(dash + 1);
    if (pre.empty()) return std::nullopt;
  }
  const auto nums = split(core, '.');
  if (nums.size() != 3) return std::nullopt;
  Semver v;
  unsigned long long* fields[] = {&v.major, &v.minor, &v.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    // At most 18 digits keeps every value below 10^18, within unsigned long long, so stoull cannot
    // overflow.
    if (!numeric_id(nums[i]) || nums[i].size() > 18) return std::nullopt;
    *fields[i] = std::stoull(nums[i]);
  }
  if (!pre.empty()) {
    v.pre = split(pre, '.');
    for (const auto& id : v.pre)
      if (id.empty()) return std::nullopt;
  }
  return v;
}

int compare_pre(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // A release without pre-release identifiers ranks above any pre-release of it.
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? 1 : -1);
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const bool an = all_digits(a[i]), bn = all_digits(b[i]);
    if (an && bn) {
      // Numeric identifiers compare by length first and then as text, so "rc.2" ranks below
      // "rc.10".
      if (a[i].size() != b[i].size()) return a[i].size() < b[i].size() ? -1 : 1;
      if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    } else if (an != bn) {
      // A numeric identifier ranks below an alphanumeric one.
      return an ? -1 : 1;
    } else if (a[i] != b[i]) {
      return a[i] < b[i] ? -1 : 1;
    }
  }
  // When all shared identifiers are equal, the longer list ranks higher: "alpha" is below
  // "alpha.1".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string required_text(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string() || util::trim(it->get<std::string>()).empty())
    throw std::runtime_error(std::string("The release manifest has no valid \"") + key + "\".");
  // The trimmed text is returned, so surrounding white space never reaches the manifest fields.
  return util::trim(it->get<std::string>());
}

}  // namespace

std::optional<int> compare_versions(std::string_view a, std::string_view b) {
  auto va = parse_semver(a), vb = parse_semver(b);
  if (!va || !vb) return std::nullopt;
  for (auto [x, y] : {std::pair{va->major, vb->major}, {va->minor, vb->minor}, {va->patch, vb->patch}})
    if (x != y) return x < y ? -1 : 1;
  return compare_pre(va->pre, vb->pre);
}

ReleaseManifest parse_release_manifest(std::string_view json_text, std::string_view target) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(json_text);
  } catch (const nlohmann::json::exception&) {
    throw std::runtime_error("The release manifest is not valid JSON.");
  }
  if (!doc.is_object()) throw std::runtime_error("The release manifest is not a JSON object.");
  ReleaseManifest m;
  m.version = required_text(doc, "version");
  // Only whether the version parses matters here; its order against 0.0.0 is not used.
  if (!compare_versions(m.version, "0.0.0"))
    throw std::runtime_error("The release manifest's version \"" + m.version + "\" is not a semantic version.");
  if (auto notes = doc.find("notes");
      notes != doc.end() && notes->is_string() && !util::trim(notes->get<std::string>()).empty())
    m.notes = notes->get<std::string>();
  const nlohmann::json* source = &doc;
  if (auto platforms = doc.find("platforms"); platforms != doc.end()) {
    // Once platforms exists, the top level is no longer a fallback. A platforms value that is not
    // an object, or a target entry that is missing or not an object, throws.
    auto entry = platforms->is_object() ? platforms->find(std::string(target)) : platforms->end();
    if (entry == platforms->end() || !entry->is_object())
      throw std::runtime_error("The release has no download for " + std::string(target) + ".");
    source = &*entry;
  }
  m.url = required_text(*source, "url");
  m.signature = required_text(*source, "signature");
  return m;
}

}  // namespace brimvale
