#pragma once
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace brimvale {
class Clock;
}

namespace brimvale::github {

struct RepoInfo {
  std::string owner;
  std::string repo;
  std::string default_branch;
  std::vector<std::string> branches;
};

// Repository information of recent inspections, by "owner/repo" in ASCII lower case. An
// entry is used while younger than 30 minutes. The lock covers reading and replacing an
// entry only, never a lookup. Ages are read from the steady time of the clock given.
class RepoInfoCache {
public:
  static constexpr std::chrono::seconds kFreshFor{1800};

  explicit RepoInfoCache(Clock& clock);

  std::optional<RepoInfo> find(const std::string& owner, const std::string& repo) const;
  // Replaces the entry, stamped with the current time.
  void store(const RepoInfo& info);

private:
  struct Entry {
    RepoInfo info;
    std::chrono::steady_clock::time_point stored;
  };
  static std::string key(const std::string& owner, const std::string& repo);

  mutable std::mutex mutex_;
  std::map<std::string, Entry> entries_;
  Clock& clock_;
};

}  // namespace brimvale::github
