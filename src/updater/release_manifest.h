#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace brimvale {

// The platform key this build takes its artifact from.
inline constexpr const char* kUpdateTarget = "linux-x86_64";

// The fields of the release manifest (/desktop/latest.json) the check relies on.
struct ReleaseManifest {
  std::string version;
  std::optional<std::string> notes;  // nothing when missing or only white space
  std::string url;                   // of this build's target
  std::string signature;             // minisign signature of the artifact
};

// Reads the manifest: `version`, optional `notes`, and `url` and `signature` from
// `platforms[target]` or else from the top level. Throws std::runtime_error with a
// user-facing text when a field is missing or malformed.
ReleaseManifest parse_release_manifest(std::string_view json_text, std::string_view target = kUpdateTarget);

// Semantic-version precedence: negative, zero or positive like strcmp. Nothing when either
// text is not a semantic version (MAJOR.MINOR.PATCH, optional -pre-release and +build).
std::optional<int> compare_versions(std::string_view a, std::string_view b);

}  // namespace brimvale
