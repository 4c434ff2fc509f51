#include "core/stand_in_server.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>

namespace brimvale::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kOwner = "brimvale-test";

// Splits path on ':', skips empty entries, and returns the first entry holding an executable name.
// For "/a::/b", it checks /a and then /b. The result is empty when none is found.
std::string find_on_path(const std::string& name, const std::string& path) {
  size_t start = 0;
  // <= lets an entry ending exactly at the end of the string still be checked, and the npos break
  // ends the loop after the last entry.
  while (start <= path.size()) {
    const size_t end = path.find(':', start);
    const fs::path dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && ::access((dir / name).c_str(), X_OK) == 0) return (dir / name).string();
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return {};
}

void write_script(const fs::path& path, const std::string& text) {
  platform::write_file(path, text);
  // owner_all replaces the file's permissions, so the script is executable by its owner.
  fs::permissions(path, fs::perms::owner_all);
}

// GitHub commands against the stand-in. The real `git` runs through a wrapper placed first
// on the search path, which notes every start.
class GitHubTest : public StandInTest {
protected:
  void SetUp() override {
    StandInTest::SetUp();
    ::unsetenv("BRIMVALE_GITHUB_TOKEN");
    saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    // Looked up on the saved path, before the wrapper goes first on PATH, because otherwise the
    // wrapper would find and run itself.
    const std::string real_git = find_on_path("git", saved_path_);
    ASSERT_FALSE(real_git.empty()) << "git is needed for these tests (scripts/bootstrap.sh installs it)";
    fs::create_directories(home_ / "bin");
    // The wrapper logs its arguments as one line and then execs the real git with the same
    // arguments.
    write_script(home_ / "bin" / "git",
                 "#!/bin/sh\necho \"$*\" >> '" + git_log().string() + "'\nexec '" + real_git + "' \"$@\"\n");
    ::setenv("PATH", ((home_ / "bin").string() + ":" + saved_path_).c_str(), 1);
  }
  // Restores PATH so later tests find git normally again.
  void TearDown() override {
    ::setenv("PATH", saved_path_.c_str(), 1);
    ::unsetenv("BRIMVALE_GITHUB_TOKEN");
    StandInTest::TearDown();
  }

  // A search path on which no `git` can be found.
  void without_git() {
    fs::create_directories(home_ / "no-git");
    ::setenv("PATH", (home_ / "no-git").c_str(), 1);
  }
  fs::path git_log() const { return home_ / "git-runs.log"; }
  size_t git_runs() const {
    if (!fs::exists(git_log())) return 0;
    const std::string text = platform::read_file(git_log());
    // Each git start appends one line, so counting newlines counts starts.
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  }

  json ok(const Reply& reply) {
    // A failed reply is reported but still parsed, so the test goes on to its other checks.
    EXPECT_TRUE(reply.ok()) << reply.to_json_text();
    return json::parse(reply.to_json_text());
  }
  // Paths (with query) of the logged requests of one role, oldest first.
  std::vector<std::string> paths(const std::string& role) {
    std::vector<std::string> out;
    for (const auto& r : server().requests(role)) out.push_back(r["path"].get<std::string>());
    return out;
  }
  // The full hash the stand-in gives a reference (asked before a test's own requests).
  std::string commit_of(const std::string& repo, const std::string& ref) {
    // The hash comes through the generic http_request command, and the log is reset so this lookup
    // is not seen by the test's own request checks.
    const json answer = ok(invoke(
        "http_request",
        {{"url", url("api.github.localhost", "/repos/" + std::string(kOwner) + "/" + repo + "/commits/" + ref)}}));
    server().reset();
    return json::parse(answer["body"].get<std::string>())["sha"].get<std::string>();
  }
  void fault(const std::string& path, const json& what, int times = 1) {
    // The fault hits requests matching path, for the given number of times.
    server().queue_fault({{"match", {{"path", path}}}, {"fault", what}, {"times", times}});
  }
  json inspect(const std::string& repo, const std::string& owner = kOwner) {
    return invoke_json("github_inspect_repo", {{"owner", owner}, {"repo", repo}});
  }
  json invoke_json(const std::string& name, const json& args) { return json::parse(invoke(name, args).to_json_text()); }

  std::string saved_path_;
};

TEST_F(GitHubTest, InspectionAsksGitAndCachesForHalfAnHour) {
  const json expected = {{"owner", kOwner},
                         {"repo", "SampleAddon"},
                         {"defaultBranch", "main"},
                         {"branches", {"develop", "feature/new-ui", "main"}},
                         {"tags", json::array()}};
  EXPECT_EQ(ok(invoke("github_inspect_repo", {{"owner", kOwner}, {"repo", "SampleAddon"}})), expected);
  EXPECT_EQ(git_runs(), 1u);
  // Git asked the site's smart-HTTP refs endpoint once; the API saw nothing.
  EXPECT_EQ(paths("githubSite"),
            std::vector<std::string>{"/brimvale-test/SampleAddon.git/info/refs?service=git-upload-pack"});
  EXPECT_TRUE(server().requests("githubApi").empty()) << "git answered; the API quota is left alone";

  // The same repository written differently, a little under 30 minutes later: no git, no request.
  server().reset();
  clock_.advance(std::chrono::minutes(29));
  // Surrounding spaces, a different case and a ".git" suffix still hit the cached entry, 29
  // minutes in.
  EXPECT_EQ(ok(invoke("github_inspect_repo", {{"owner", " BRIMVALE-test "}, {"repo", "sampleaddon.git"}})), expected);
  EXPECT_EQ(git_runs(), 1u);
  EXPECT_TRUE(server().requests().empty());

  // At 30 minutes in total, the entry counts as expired.
  clock_.advance(std::chrono::minutes(1));
  ok(invoke("github_inspect_repo", {{"owner", kOwner}, {"repo", "SampleAddon"}}));
  EXPECT_EQ(git_runs(), 2u) << "an entry of 30 minutes is looked up again";
}

TEST_F(GitHubTest, DefaultBranchWithGitPrefersMainThenMaster) {
  // MasterOnly has no main branch, so master becomes the default.
  const json info = ok(invoke("github_inspect_repo", {{"owner", kOwner}, {"repo", "MasterOnly"}}));
  EXPECT_EQ(info["defaultBranch"], "master");
  EXPECT_EQ(info["branches"], (json{"develop", "master"}));
}

TEST_F(GitHubTest, InspectionWithoutGitUsesTwoPagesOfTheApi) {
  without_git();
  const json info = ok(invoke("github_inspect_repo", {{"owner", kOwner}, {"repo", "ManyBranches"}}));
  EXPECT_EQ(info["defaultBranch"], "zz-default");
  // 200 branches come in two pages of 100, and the default branch is put in front, making 201.
  ASSERT_EQ(info["branches"].size(), 201u) << "two pages of 100, and the default branch in front";
  EXPECT_EQ(info["branches"][0], "zz-default");
  EXPECT_EQ(info["branches"][1], "b000");
  EXPECT_EQ(info["branches"][200], "b199");
  EXPECT_EQ(paths("githubApi"),
            (std::vector<std::string>{"/repos/brimvale-test/ManyBranches",
                                      "/repos/brimvale-test/ManyBranches/branches?per_page=100&page=1",
                                      "/repos/brimvale-test/ManyBranches/branches?per_page=100&page=2"}));
  for (const auto& r : server().requests("githubApi")) EXPECT_EQ(r["headers"]["accept"], "application/vnd.github+json");
  EXPECT_TRUE(server().requests("githubSite").empty());
}

TEST_F(GitHubTest, AHangingGitIsStoppedAndTheApiAnswers) {
  // The git wrapper is replaced by a script that hangs for 30 s; the 300 ms limit stops it and the
  // API route takes over.
  write_script(home_ / "bin" / "git", "#!/bin/sh\nsleep 30\n");
  app_->github.git().set_time_limit(std::chrono::milliseconds(300));
  const json info = ok(invoke("github_inspect_repo", {{"owner", kOwner}, {"repo", "SampleAddon"}}));
  EXPECT_EQ(info["defaultBranch"], "main");
  EXPECT_EQ(info["branches"], (json{"develop", "feature/new-ui", "main"}));
  // The branch page holds fewer than 100 entries, so no second page is asked for.
  EXPECT_EQ(server().requests("githubApi").size(), 2u);  // the record and one short page
}

TEST_F(GitHubTest, InspectionFailuresOfTheApi) {
  without_git();
  struct Case {
    std::string repo;
    json fault;
    std::string code, message;
  };
  // Each fault is queued for one request: 403 maps to RATE_LIMITED, a missing repository to
  // NOT_FOUND, 500 to IO_ERROR naming the status, and a reset connection to IO_ERROR with an
  // unchecked message.
  const std::vector<Case> cases = {
      {"SampleAddon",
       {{"status", 403}},
       "RATE_LIMITED",
       "GitHub rate limit reached. Wait a moment and try again, or type the branch name manually."},
      {"NoSuchRepo", nullptr, "NOT_FOUND", "GitHub repository was not found. Check the URL."},
      {"SampleAddon", {{"status", 500}}, "IO_ERROR", "GitHub repository lookup failed with status 500."},
      {"SampleAddon", {{"reset", true}}, "IO_ERROR", ""},
  };
  for (const auto& c : cases) {
    if (!c.fault.is_null()) fault("/repos/brimvale-test/" + c.repo, c.fault);
    const json error = error_of(invoke("github_inspect_repo", {{"owner", kOwner}, {"repo", c.repo}}));
    EXPECT_EQ(error["code"], c.code) << c.fault;
    if (!c.message.empty()) {
      EXPECT_EQ(error["message"], c.message) << c.fault;
    }
  }
  // A failed inspection is not cached.
  EXPECT_EQ(ok(invoke("github_inspect_repo", {{"owner", kOwner}, {"repo", "SampleAddon"}}))["defaultBranch"], "main");
}

TEST_F(GitHubTest, ARepositoryRecordThatIsNotJsonLeavesHeadAsDefault) {
  without_git();
  // The repository record comes back as HTML, so no default branch can be read and HEAD is used;
  // the branch list still comes from the API.
  fault("/repos/brimvale-test/SampleAddon",
        {{"bytes", 40}, {"prefix", "<!doctype html><p>Hi</p>"}, {"type", "text/html"}});
  const json info = ok(invoke("github_inspect_repo", {{"owner", kOwner}, {"repo", "SampleAddon"}}));
  EXPECT_EQ(info["defaultBranch"], "HEAD");
  EXPECT_EQ(info["branches"], (json{"develop", "feature/new-ui", "main"}));
}

TEST_F(GitHubTest, BadNamesAreRefusedBeforeAnyLookup) {
  struct Case {
    std::string command;
    json args;
    std::string message;
  };
  // Covered: a slash or "@" in the owner, ".." as the repository, a space, a parent-folder climb,
  // and a bare "refs/heads/" as the reference.
  const std::vector<Case> cases = {
      {"github_inspect_repo", {{"owner", "brimvale/test"}, {"repo", "SampleAddon"}}, "Invalid GitHub owner."},
      {"github_inspect_repo", {{"owner", "me@example"}, {"repo", "SampleAddon"}}, "Invalid GitHub owner."},
      {"github_fingerprint", {{"owner", kOwner}, {"repo", ".."}}, "Invalid GitHub repository."},
      {"github_fingerprint",
       {{"owner", kOwner}, {"repo", "SampleAddon"}, {"gitRef", "my branch"}},
       "Invalid GitHub branch or tag."},
      {"github_fingerprint",
       {{"owner", kOwner}, {"repo", "SampleAddon"}, {"gitRef", "../../../user"}},
       "Invalid GitHub branch or tag."},
      {"github_download_zipball",
       {{"owner", kOwner}, {"repo", "SampleAddon"}, {"gitRef", "refs/heads/"}},
       "Invalid GitHub branch or tag."},
      {"github_download_zipball",
       {{"owner", kOwner}, {"repo", "SampleAddon"}, {"gitRef", "main branch"}},
       "Invalid GitHub branch or tag."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(invoke(c.command, c.args)), (json{{"code", "INVALID_REPO"}, {"message", c.message}})) << c.args;
  }
  // Every refusal happens before any git run or request.
  EXPECT_EQ(git_runs(), 0u);
  EXPECT_TRUE(server().requests().empty());
}

TEST_F(GitHubTest, FingerprintWithGit) {
  const std::string main = commit_of("SampleAddon", "main");
  const std::string develop = commit_of("SampleAddon", "develop");
  const std::string feature = commit_of("SampleAddon", "feature/new-ui");
  const std::vector<std::pair<json, std::string>> cases = {
      {nullptr, main},  // HEAD
      {"develop", develop}, {" refs/heads/feature/new-ui ", feature}, {"refs/tags/v1.2.0", main}, {"v1.2.0", main},
  };
  for (const auto& [ref, hash] : cases) {
    const json result = ok(invoke("github_fingerprint", {{"owner", kOwner}, {"repo", "SampleAddon"}, {"gitRef", ref}}));
    EXPECT_EQ(result, (json{{"type", "commit"}, {"value", hash.substr(0, 7)}})) << ref;
  }
  // With git present, fingerprints need no API request.
  EXPECT_TRUE(server().requests("githubApi").empty());
}

TEST_F(GitHubTest, FingerprintWithoutGitWeighsTheLatestReleaseAgainstTheDefaultBranch) {
  const std::string sample_main = commit_of("SampleAddon", "main");
  const std::string master = commit_of("MasterOnly", "master");
  const std::string develop = commit_of("SampleAddon", "develop");
  without_git();
  struct Case {
    std::string repo;
    json ref;
    json expected;
  };
  const std::vector<Case> cases = {
      // The release is older than the newest commit: the commit is the newest state.
      {"SampleAddon", nullptr, {{"type", "commit"}, {"value", sample_main.substr(0, 7)}}},
      {"FreshRelease", nullptr, {{"type", "release"}, {"value", "v2.0.0"}}},
      {"MasterOnly", nullptr, {{"type", "commit"}, {"value", master.substr(0, 7)}}},
      {"NoSuchRepo", nullptr, {{"type", "unknown"}, {"value", nullptr}}},
      {"SampleAddon", "develop", {{"type", "commit"}, {"value", develop.substr(0, 7)}}},
      {"SampleAddon", "no-such-branch", {{"type", "unknown"}, {"value", nullptr}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ok(invoke("github_fingerprint", {{"owner", kOwner}, {"repo", c.repo}, {"gitRef", c.ref}})), c.expected)
        << c.repo << " " << c.ref;
  }
}

TEST_F(GitHubTest, FingerprintApiSequenceAndRateLimits) {
  without_git();
  ok(invoke("github_fingerprint", {{"owner", kOwner}, {"repo", "SampleAddon"}}));
  // Without git, the API is asked in order for the releases, the latest release, the repository
  // record and the default branch's commit.
  EXPECT_EQ(paths("githubApi"),
            (std::vector<std::string>{
                "/repos/brimvale-test/SampleAddon/releases", "/repos/brimvale-test/SampleAddon/releases/latest",
                "/repos/brimvale-test/SampleAddon", "/repos/brimvale-test/SampleAddon/commits/main"}));

  const json limited = {
      {"code", "RATE_LIMITED"},
      {"message", "GitHub rate limit reached while checking for updates. Wait a moment and try again."}};
  // A 403 on the releases, the record or the branch commit stops the fingerprint with the
  // rate-limit error.
  for (const std::string path : {"/repos/brimvale-test/SampleAddon/releases", "/repos/brimvale-test/SampleAddon",
                                 "/repos/brimvale-test/SampleAddon/commits/main"}) {
    fault(path, {{"status", 403}});
    EXPECT_EQ(error_of(invoke("github_fingerprint", {{"owner", kOwner}, {"repo", "SampleAddon"}})), limited) << path;
  }
  fault("/repos/brimvale-test/SampleAddon/commits/develop", {{"status", 403}});
  EXPECT_EQ(error_of(invoke("github_fingerprint", {{"owner", kOwner}, {"repo", "SampleAddon"}, {"gitRef", "develop"}})),
            limited);

  // A failing latest-release request only means there is no release to weigh.
  fault("/repos/brimvale-test/FreshRelease/releases/latest", {{"status", 403}});
  // A refused latest-release request only drops the release from the comparison, so the commit is
  // reported.
  EXPECT_EQ(ok(invoke("github_fingerprint", {{"owner", kOwner}, {"repo", "FreshRelease"}}))["type"], "commit");
  // Without the repository record the default branch is HEAD.
  server().reset();
  fault("/repos/brimvale-test/MasterOnly", {{"status", 500}});
  // A failing record leaves HEAD as the default branch, which is then the commit asked for.
  ok(invoke("github_fingerprint", {{"owner", kOwner}, {"repo", "MasterOnly"}}));
  EXPECT_EQ(paths("githubApi").back(), "/repos/brimvale-test/MasterOnly/commits/HEAD");
}

class GitHubDownloadTest : public GitHubTest {
protected:
  fs::path saved(const Reply& reply) {
    EXPECT_TRUE(reply.ok()) << reply.to_json_text();
    // A successful download replies with the saved file's path as a JSON string.
    return json::parse(reply.to_json_text()).get<std::string>();
  }
  Reply download(const std::string& repo, const json& ref) {
    return invoke("github_download_zipball", {{"owner", kOwner}, {"repo", repo}, {"gitRef", ref}});
  }
  // Every request of the archive, site and API hosts, as "role path".
  std::vector<std::string> archive_requests() {
    std::vector<std::string> out;
    for (const auto& r : server().requests())
      out.push_back(r["role"].get<std::string>() + " " + r["path"].get<std::string>());
    return out;
  }
  size_t files_in_data_dir() {
    // Counts the entries in the user data folder, to show that a failed download leaves no file
    // behind.
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(app_->user_data.dir())) ++n;
    return n;
  }
};

TEST_F(GitHubDownloadTest, TheDefaultBranchComesFromTheInspection) {
  const fs::path path = saved(download("SampleAddon", nullptr));
  EXPECT_EQ(path.parent_path(), app_->user_data.dir());
  // The saved name holds the owner, the repository and thirteen digits. The content starts with
  // the zip local-file signature.
  EXPECT_TRUE(std::regex_match(path.filename().string(), std::regex(R"(addon-brimvale-test-SampleAddon-\d{13}\.zip)")))
      << path;
  EXPECT_EQ(platform::read_file(path).substr(0, 4), std::string("PK\x03\x04", 4));
  // The default branch comes from git's refs request, and only then is the branch archive fetched.
  EXPECT_EQ(archive_requests(),
            (std::vector<std::string>{"githubSite /brimvale-test/SampleAddon.git/info/refs?service=git-upload-pack",
                                      "githubArchive /brimvale-test/SampleAddon/zip/refs/heads/main"}));
}

TEST_F(GitHubDownloadTest, CandidatesAreTriedInOrder) {
  without_git();
  const std::string sha = commit_of("SampleAddon", "develop");
  struct Case {
    std::string ref;
    std::vector<std::string> requests;
  };
  const std::vector<Case> cases = {
      {"refs/heads/develop", {"githubArchive /brimvale-test/SampleAddon/zip/refs/heads/develop"}},
      {"v1.2.0",
       {"githubArchive /brimvale-test/SampleAddon/zip/refs/heads/v1.2.0",
        "githubArchive /brimvale-test/SampleAddon/zip/refs/tags/v1.2.0"}},
      {sha.substr(0, 7),
       {"githubArchive /brimvale-test/SampleAddon/zip/refs/heads/" + sha.substr(0, 7),
        "githubArchive /brimvale-test/SampleAddon/zip/refs/tags/" + sha.substr(0, 7),
        "githubArchive /brimvale-test/SampleAddon/zip/" + sha.substr(0, 7)}},
  };
  for (const auto& c : cases) {
    server().reset();
    const fs::path path = saved(download("SampleAddon", c.ref));
    EXPECT_EQ(archive_requests(), c.requests) << c.ref;
    // Each saved archive is removed, so the files do not pile up across cases.
    fs::remove(path);
  }

  // With the download host down, the site's archive link (a redirect) and then the API serve.
  server().reset();
  // Three 503s fail all three archive candidates for "develop", so the fourth request is the
  // site's archive link and the fifth is where its redirect leads.
  fault("/brimvale-test/SampleAddon/zip/*", {{"status", 503}}, 3);
  saved(download("SampleAddon", "develop"));
  EXPECT_EQ(archive_requests()[3], "githubSite /brimvale-test/SampleAddon/archive/refs/heads/develop.zip");
  EXPECT_EQ(archive_requests().size(), 5u) << "the redirect's target is the fifth request";

  server().reset();
  // Six 404s fail both the archive and site routes, leaving the API zipball as the seventh request
  // and its redirect as the eighth.
  fault("/brimvale-test/SampleAddon/*", {{"status", 404}}, 6);
  ::setenv("BRIMVALE_GITHUB_TOKEN", "  gh-test-token  ", 1);
  saved(download("SampleAddon", "develop"));
  const json log = server().requests();
  ASSERT_EQ(log.size(), 8u);
  EXPECT_EQ(log[6]["path"], "/repos/brimvale-test/SampleAddon/zipball/develop");
  // The token's surrounding spaces are trimmed, and only the API request carries it.
  EXPECT_EQ(log[6]["headers"]["authorization"], "Bearer gh-test-token");
  for (size_t i = 0; i < log.size(); ++i) {
    if (i != 6) {
      EXPECT_FALSE(log[i]["headers"].contains("authorization")) << "the token is for the API host only";
    }
  }
}

TEST_F(GitHubDownloadTest, AllCandidatesFailing) {
  without_git();
  ::setenv("BRIMVALE_GITHUB_TOKEN", "gh-secret-token", 1);
  const std::string not_found =
      "GitHub download failed for brimvale-test/SampleAddon at nope (branch nope was not found as a zip archive).";
  EXPECT_EQ(error_of(download("SampleAddon", "nope")), (json{{"code", "IO_ERROR"}, {"message", not_found}}));
  // With no fault, seven requests are made before the download gives up on a branch that does not
  // exist.
  EXPECT_EQ(server().requests().size(), 7u);

  // The API's refusal marks a rate limit, whatever came last.
  fault("/repos/brimvale-test/SampleAddon/zipball/nope", {{"status", 403}});
  EXPECT_EQ(error_of(download("SampleAddon", "nope")),
            (json{{"code", "RATE_LIMITED"},
                  {"message", "GitHub rate limit reached while downloading brimvale-test/SampleAddon at nope."}}));

  // An HTML page with 200 everywhere is no archive; nothing stays behind.
  const json html = {
      {"status", 200}, {"bytes", 2000}, {"prefix", "<!doctype html><title>GitHub</title>"}, {"type", "text/html"}};
  // Every route answers 200 with an HTML page; none is accepted as an archive and no file is kept.
  fault("/brimvale-test/SampleAddon/*", html, 6);
  fault("/repos/brimvale-test/SampleAddon/zipball/main", html);
  EXPECT_EQ(
      error_of(download("SampleAddon", "main"))["message"],
      "GitHub download failed for brimvale-test/SampleAddon at main (branch main was not found as a zip archive).");
  EXPECT_EQ(files_in_data_dir(), 0u);

  // The last remembered failure is a transport failure.
  fault("/repos/brimvale-test/SampleAddon/zipball/nope", {{"reset", true}});
  const json reset = error_of(download("SampleAddon", "nope"));
  EXPECT_EQ(reset["code"], "IO_ERROR");
  const std::string message = reset["message"];
  EXPECT_TRUE(message.starts_with("GitHub download failed for brimvale-test/SampleAddon at nope (")) << message;
  EXPECT_EQ(message.find("was not found"), std::string::npos) << message;
  EXPECT_EQ(message.find("gh-secret-token"), std::string::npos);
  EXPECT_EQ(files_in_data_dir(), 0u);
}

TEST_F(GitHubDownloadTest, AFailedInspectionEndsTheDownload) {
  without_git();
  fault("/repos/brimvale-test/SampleAddon", {{"status", 403}});
  // A blank reference needs the default branch, and the 403 on the repository record stops the
  // download before any archive request.
  EXPECT_EQ(error_of(download("SampleAddon", "  "))["code"], "RATE_LIMITED");
  EXPECT_TRUE(server().requests("githubArchive").empty());
}

}  // namespace
}  // namespace brimvale::test
