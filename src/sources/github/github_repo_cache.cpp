/*
 * Keeps inspect_repo results per owner and repository for kFreshFor, measuring age on the injected
 * clock. Each lookup and store holds a mutex while it reads or writes the map.
 */
#include "sources/github/github_repo_cache.h"

#include "util/clock.h"
#include "util/strings.h"

namespace brimvale::github {

RepoInfoCache::RepoInfoCache(Clock& clock) : clock_(clock) {}

std::string RepoInfoCache::key(const std::string& owner, const std::string& repo) {
  return util::ascii_lower(owner + "/" + repo);
}

std::optional<RepoInfo> RepoInfoCache::find(const std::string& owner, const std::string& repo) const {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(key(owner, repo));
  // An entry exactly kFreshFor old already counts as stale.
  if (it == entries_.end() || clock_.now() - it->second.stored >= kFreshFor) return std::nullopt;
  return it->second.info;
}

void RepoInfoCache::store(const RepoInfo& info) {
  std::lock_guard lock(mutex_);
  entries_[key(info.owner, info.repo)] = Entry{info, clock_.now()};
}

}  // namespace brimvale::github
