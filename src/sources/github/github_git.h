#pragma once
#include "appdata/build_config.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimvale::github {

// Branch names in a `git ls-remote --heads` listing, in its order: the part of each line
// after the first tab (or blank), when it begins with "refs/heads/" and the rest is a valid
// branch name not listed yet.
std::vector<std::string> branches_in_listing(std::string_view output);

// The first 7 characters of the first line's hash (the first field that is at least 7
// characters long); nothing when there is none or it is not hexadecimal.
std::optional<std::string> short_hash_in_listing(std::string_view output);

// Asks `git ls-remote` about a repository on GitHub's site host. It needs no API quota;
// every failure (no git, a non-zero exit, a time-out, nothing usable printed) reads as
// "not found" so that callers fall back to the API.
class GitLookup {
public:
  static constexpr std::chrono::seconds kDefaultTimeLimit{20};

  explicit GitLookup(const BuildConfig& config);

  // The repository's branches in git's order; empty when the lookup failed.
  std::vector<std::string> branches(const std::string& owner, const std::string& repo) const;
  // The short hash of `ref`, asked as the pattern ref, refs/heads/ref, refs/tags/ref in turn.
  std::optional<std::string> short_hash(const std::string& owner, const std::string& repo,
                                        const std::string& ref) const;

  std::string clone_address(const std::string& owner, const std::string& repo) const;

  // The program to run ("git", found on the search path, unless a path is given).
  void set_program(std::string program) { program_ = std::move(program); }
  // How long one `git` run may take before it is killed.
  void set_time_limit(std::chrono::milliseconds limit) { time_limit_ = limit; }

private:
  std::optional<std::string> ls_remote(std::vector<std::string> args) const;

  std::string site_origin_;
  std::optional<std::string> ca_file_;
  std::string program_ = "git";
  std::chrono::milliseconds time_limit_ = kDefaultTimeLimit;
};

}  // namespace brimvale::github
