/*
 * Answers questions about a GitHub repository: which branches it has, which of them is default,
 * and a fingerprint of its current state. Each question tries git ls-remote through GitLookup
 * first and falls back to the REST API through ApiClient. A 403 from the API becomes a
 * RATE_LIMITED error. Owner, repository and ref are normalised and validated before any lookup,
 * and inspect_repo results are kept in a time-limited cache.
 */
#include "sources/github/github_client.h"

#include "sources/github/github_names.h"

#include <algorithm>

namespace brimvale::github {

namespace {

constexpr const char* kInspectRateLimited =
    "GitHub rate limit reached. Wait a moment and try again, or type the branch name manually.";
constexpr const char* kCheckRateLimited =
    "GitHub rate limit reached while checking for updates. Wait a moment and try again.";
constexpr int kBranchesPerPage = 100;

CommandError rate_limited(const char* message) { return {"RATE_LIMITED", message}; }

bool listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Nothing when the value is not an object, the pointer leads nowhere, or the target is not a
// string.
std::optional<std::string> string_at(const nlohmann::json& value, const char* pointer) {
  const nlohmann::json::json_pointer at(pointer);
  if (!value.is_object() || !value.contains(at) || !value.at(at).is_string()) return std::nullopt;
  return value.at(at).get<std::string>();
}

// The repository's default branch from its API record, "HEAD" when it names none we can use.
std::string default_branch_of(const nlohmann::json& repo_record) {
  auto branch = string_at(repo_record, "/default_branch");
  // A missing, non-string or invalid name gives HEAD. HEAD is then used as the ref in api_commit
  // and is kept out of the branch list.
  return branch && is_valid_ref(*branch) ? *branch : std::string("HEAD");
}

}  // namespace

GitHubClient::GitHubClient(const BuildConfig& config, const UserData& user_data, Clock& clock)
    : config_(config), user_data_(user_data), clock_(clock), http_(config), api_(config), git_(config), cache_(clock) {}

// ---- inspection ------------------------------------------------------------------------

RepoInfo GitHubClient::inspect_repo(const std::string& owner_in, const std::string& repo_in) {
  const std::string owner = owner_name(owner_in);
  const std::string repo = repository_name(repo_in);
  // A cache hit skips both git and the API, and the cache key ignores letter case.
  if (auto cached = cache_.find(owner, repo)) return *cached;

  RepoInfo info{owner, repo, {}, git_.branches(owner, repo)};
  if (!info.branches.empty()) {
    // main wins over master; without either, the first branch git listed is the default.
    info.default_branch = listed(info.branches, "main")     ? "main"
                          : listed(info.branches, "master") ? "master"
                                                            : info.branches.front();
  } else {
    // git found no branches or failed, so the API decides; its errors propagate and nothing is
    // cached.
    info = inspect_through_api(owner, repo);
  }
  cache_.store(info);
  return info;
}

RepoInfo GitHubClient::inspect_through_api(const std::string& owner, const std::string& repo) const {
  const std::string base = "/repos/" + owner + "/" + repo;
  const ApiAnswer record = api_.get(base);
  if (record.status == 403) throw rate_limited(kInspectRateLimited);
  if (record.status == 404) throw CommandError::not_found("GitHub repository was not found. Check the URL.");
  // Only 403 is read as rate limiting; any other non-200 status is a generic I/O error.
  if (record.status != 200)
    throw CommandError::io("GitHub repository lookup failed with status " + std::to_string(record.status) + ".");

  RepoInfo info{owner, repo, default_branch_of(record.body), {}};
  // At most two pages of 100, so the API adds no more than 200 branches. A full page of exactly
  // 100 asks for the next page; a shorter or empty page, or an error, stops.
  for (int page = 1; page <= 2; ++page) {
    ApiAnswer answer;
    try {
      answer =
          api_.get(base + "/branches?per_page=" + std::to_string(kBranchesPerPage) + "&page=" + std::to_string(page));
    } catch (const CommandError&) {
      break;  // the branches are a bonus; the repository record already answered
    }
    if (answer.status != 200 || !answer.body.is_array() || answer.body.empty()) break;
    for (const auto& entry : answer.body) {
      if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string()) continue;
      std::string name = entry["name"].get<std::string>();
      if (is_valid_ref(name) && !listed(info.branches, name)) info.branches.push_back(std::move(name));
    }
    if (answer.body.size() != kBranchesPerPage) break;
  }
  if (info.default_branch != "HEAD" && !listed(info.branches, info.default_branch))
    info.branches.insert(info.branches.begin(), info.default_branch);
  return info;
}

// ---- fingerprint -----------------------------------------------------------------------

Fingerprint GitHubClient::fingerprint(const std::string& owner_in, const std::string& repo_in,
                                      const std::optional<std::string>& git_ref) {
  const std::string owner = owner_name(owner_in);
  const std::string repo = repository_name(repo_in);
  // Both prefixes are removed, so "refs/tags/v1" is looked up as "v1"; an explicit ref never falls
  // back to releases.
  const std::string ref = git_ref ? strip_ref(*git_ref, true) : std::string();

  if (!ref.empty()) {
    checked_ref(ref);
    if (auto hash = git_.short_hash(owner, repo, ref)) return {"commit", hash};
    if (auto hash = api_commit(owner, repo, ref).short_hash) return {"commit", hash};
    return {"unknown", std::nullopt};
  }
  if (auto hash = git_.short_hash(owner, repo, "HEAD")) return {"commit", hash};
  return fingerprint_of_default_branch(owner, repo);
}

GitHubClient::Commit GitHubClient::api_commit(const std::string& owner, const std::string& repo,
                                              const std::string& ref) const {
  const ApiAnswer answer = api_.get("/repos/" + owner + "/" + repo + "/commits/" + ref);
  if (answer.status == 403) throw rate_limited(kCheckRateLimited);
  Commit commit;
  // Statuses other than 200 and 403 give an empty Commit, which callers read as no answer.
  if (answer.status != 200) return commit;
  // Only the first seven characters of the sha are kept, the same length the git listing yields.
  if (auto sha = string_at(answer.body, "/sha"); sha && !sha->empty()) commit.short_hash = sha->substr(0, 7);
  commit.date = string_at(answer.body, "/commit/committer/date");
  return commit;
}

Fingerprint GitHubClient::fingerprint_of_default_branch(const std::string& owner, const std::string& repo) const {
  const std::string base = "/repos/" + owner + "/" + repo;

  std::optional<std::string> tag, published;
  const ApiAnswer releases = api_.get(base + "/releases");
  if (releases.status == 403) throw rate_limited(kCheckRateLimited);
  // The latest release is fetched only when the release list is a non-empty array; a failing
  // latest lookup leaves no tag.
  if (releases.status == 200 && releases.body.is_array() && !releases.body.empty()) {
    try {
      const ApiAnswer latest = api_.get(base + "/releases/latest");
      if (latest.status == 200) {
        tag = string_at(latest.body, "/tag_name");
        published = string_at(latest.body, "/published_at");
      }
    } catch (const CommandError&) {
      // No usable latest release: the commit decides.
    }
  }
  if (tag && tag->empty()) tag.reset();

  std::string branch = "HEAD";
  try {
    const ApiAnswer record = api_.get(base);
    // Thrown inside the try, so the catch below must let it through: RATE_LIMITED is rethrown,
    // while any other error leaves branch at HEAD.
    if (record.status == 403) throw rate_limited(kCheckRateLimited);
    if (record.status == 200) branch = default_branch_of(record.body);
  } catch (const CommandError& e) {
    if (e.code() == "RATE_LIMITED") throw;
  }

  const Commit commit = api_commit(owner, repo, branch);
  // A tag with no readable commit stands alone; with both, the release wins only when it was
  // published after the commit.
  if (tag && !commit.short_hash) return {"release", tag};
  if (tag && published && commit.date) {
    // ISO 8601 time stamps of the same form compare correctly as text.
    if (*published > *commit.date) return {"release", tag};
  }
  if (commit.short_hash) return {"commit", commit.short_hash};
  return {"unknown", std::nullopt};
}

}  // namespace brimvale::github
