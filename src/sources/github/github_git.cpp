/*
 * Runs git ls-remote against a repository on the site host and reads its output. The two listing
 * parsers pull branch names or a short hash out of the text. GitLookup supplies the clone address,
 * the environment and the time limit for each run. A failed run yields nothing, which the lookups
 * pass on as an empty list or no hash.
 */
#include "sources/github/github_git.h"

#include "platform/captured_process.h"
#include "sources/github/github_names.h"
#include "util/strings.h"

#include <algorithm>

namespace brimvale::github {

namespace {

template <typename Fn>
void for_each_line(std::string_view text, Fn fn) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!fn(line)) return;
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

bool is_hex(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); });
}

}  // namespace

std::vector<std::string> branches_in_listing(std::string_view output) {
  std::vector<std::string> branches;
  for_each_line(output, [&](std::string_view line) {
    size_t cut = line.find('\t');
    // Falls back to a space when the line has no tab; a line with neither is skipped.
    if (cut == std::string_view::npos) cut = line.find(' ');
    if (cut == std::string_view::npos) return true;
    const std::string ref = util::trim(line.substr(cut + 1));
    if (!ref.starts_with("refs/heads/")) return true;
    // Drops the 11 characters of the refs/heads/ prefix.
    std::string name = ref.substr(11);
    if (is_valid_ref(name) && std::find(branches.begin(), branches.end(), name) == branches.end())
      branches.push_back(std::move(name));
    return true;
  });
  return branches;
}

std::optional<std::string> short_hash_in_listing(std::string_view output) {
  std::optional<std::string> found;
  for_each_line(output, [&](std::string_view line) {
    const std::string field = util::trim(line.substr(0, line.find_first_of("\t ")));
    // A line whose first field is shorter than seven characters, such as a blank one, is passed
    // over. The first longer field decides and ends the scan.
    if (field.size() < 7) return true;
    if (is_hex(field)) found = field.substr(0, 7);
    return false;
  });
  return found;
}

GitLookup::GitLookup(const BuildConfig& config)
    : site_origin_(config.https_origin(config.hosts.github_site)), ca_file_(config.ca_file) {}

std::string GitLookup::clone_address(const std::string& owner, const std::string& repo) const {
  return site_origin_ + "/" + owner + "/" + repo + ".git";
}

std::vector<std::string> GitLookup::branches(const std::string& owner, const std::string& repo) const {
  auto output = ls_remote({"--heads", "--", clone_address(owner, repo)});
  return output ? branches_in_listing(*output) : std::vector<std::string>{};
}

std::optional<std::string> GitLookup::short_hash(const std::string& owner, const std::string& repo,
                                                 const std::string& ref) const {
  // Each pattern is a separate git run, so a ref found only as a tag costs three runs.
  for (const std::string& pattern : {ref, "refs/heads/" + ref, "refs/tags/" + ref}) {
    if (auto output = ls_remote({"--", clone_address(owner, repo), pattern}))
      if (auto hash = short_hash_in_listing(*output)) return hash;
  }
  return std::nullopt;
}

std::optional<std::string> GitLookup::ls_remote(std::vector<std::string> args) const {
  // "--" keeps every later argument from being read as an option. Prompts for credentials
  // are turned off: there is nobody to answer them. The test CA reaches git only.
  args.insert(args.begin(), "ls-remote");
  std::vector<std::pair<std::string, std::string>> env = {{"GIT_TERMINAL_PROMPT", "0"}};
  if (ca_file_) env.emplace_back("GIT_SSL_CAINFO", *ca_file_);
  platform::CapturedRun run = platform::run_and_capture(program_, args, env, time_limit_);
  if (!run.succeeded()) return std::nullopt;
  return std::move(run.output);
}

}  // namespace brimvale::github
