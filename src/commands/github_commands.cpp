/*
 * Exposes three GitHub lookups as Async commands, each taking owner and repo and turning the
 * client's result into JSON. The fingerprint and zipball commands also accept an optional gitRef,
 * which is passed straight to the client as an optional.
 */
#include "commands/command_areas.h"
#include "sources/github/github_client.h"

namespace brimvale {

using nlohmann::ordered_json;

void register_github_commands(CommandTable& table, github::GitHubClient& github) {
  table.add({"github_inspect_repo",
             Mode::Async,
             {arg("owner", ArgType::String), arg("repo", ArgType::String)},
             [&github](const Args& a) {
               const github::RepoInfo info = github.inspect_repo(a.str("owner"), a.str("repo"));
               return ordered_json{{"owner", info.owner},
                                   {"repo", info.repo},
                                   {"defaultBranch", info.default_branch},
                                   {"branches", info.branches},
                                   {"tags", ordered_json::array()}};
             }});

  table.add({"github_fingerprint",
             Mode::Async,
             {arg("owner", ArgType::String), arg("repo", ArgType::String), opt("gitRef", ArgType::String)},
             [&github](const Args& a) {
               const github::Fingerprint f = github.fingerprint(a.str("owner"), a.str("repo"), a.opt_str("gitRef"));
               // A fingerprint without a value still sends its type, with "value" set to JSON
               // null.
               return ordered_json{{"type", f.type}, {"value", f.value ? ordered_json(*f.value) : ordered_json()}};
             }});

  table.add({"github_download_zipball",
             Mode::Async,
             {arg("owner", ArgType::String), arg("repo", ArgType::String), opt("gitRef", ArgType::String)},
             [&github](const Args& a) {
               // The archive itself is not sent back; the reply is the filesystem path the client
               // returns, converted to a string.
               return ordered_json(
                   github.download_zipball(a.str("owner"), a.str("repo"), a.opt_str("gitRef")).string());
             }});
}

}  // namespace brimvale
