#pragma once
#include "appdata/build_config.h"
#include "fs/user_data.h"
#include "net/http_client.h"
#include "sources/github/github_api.h"
#include "sources/github/github_git.h"
#include "sources/github/github_repo_cache.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace brimvale {
class Clock;
}

namespace brimvale::github {

struct Fingerprint {
  std::string type;                  // "commit", "release" or "unknown"
  std::optional<std::string> value;  // short hash or tag name; nothing for "unknown"
};

// Addons installed straight from GitHub: branch listing, an update fingerprint and the
// repository archive. `git` is asked first (no API quota); the REST API is the fallback.
// Every failure is a CommandError.
class GitHubClient {
public:
  static constexpr std::chrono::seconds kArchiveTimeout{180};

  // `clock` stamps the cache entries and the names of saved archives.
  GitHubClient(const BuildConfig& config, const UserData& user_data, Clock& clock);

  RepoInfo inspect_repo(const std::string& owner, const std::string& repo);
  Fingerprint fingerprint(const std::string& owner, const std::string& repo, const std::optional<std::string>& git_ref);
  // Saves the archive in the user data directory and returns its path.
  std::filesystem::path download_zipball(const std::string& owner, const std::string& repo,
                                         const std::optional<std::string>& git_ref);

  GitLookup& git() { return git_; }
  RepoInfoCache& cache() { return cache_; }

private:
  struct Commit {
    std::optional<std::string> short_hash;
    std::optional<std::string> date;
  };
  RepoInfo inspect_through_api(const std::string& owner, const std::string& repo) const;
  Commit api_commit(const std::string& owner, const std::string& repo, const std::string& ref) const;
  Fingerprint fingerprint_of_default_branch(const std::string& owner, const std::string& repo) const;

  const BuildConfig& config_;
  const UserData& user_data_;
  Clock& clock_;
  http::HttpClient http_;
  ApiClient api_;
  GitLookup git_;
  RepoInfoCache cache_;
};

}  // namespace brimvale::github
