/*
 * Downloads a GitHub repository snapshot as a ZIP into the user data folder. It tries several
 * archive URLs in turn until one answers with a body that starts with the ZIP signature. Each
 * attempt streams through a fresh ArchiveSink that writes to the same path, so a failed attempt
 * deletes what it wrote before the next one starts. A 403 from the API host is remembered as a
 * rate limit and decides which error is thrown once every candidate has failed.
 */
#include "fs/file_io.h"
#include "sources/github/github_client.h"

#include "sources/github/github_names.h"
#include "util/clock.h"
#include "util/strings.h"

#include <chrono>
#include <memory>

namespace brimvale::github {

namespace {

// Thrown by the sink to stop a response that is not the archive.
struct NotAnArchive {
  // HTTP status of the refused response; the caller tells a 403 from the API host apart from other
  // refusals.
  long status;
};

// Streams one candidate's body into the file, keeping its first four bytes.
class ArchiveSink : public http::ResponseHandler {
public:
  explicit ArchiveSink(std::filesystem::path path) : path_(std::move(path)) {}

  void on_head(const http::ResponseHead& head) override {
    // Refusing here, before the writer exists, means a non-2xx answer never creates the file, so
    // the caller need not remove it.
    if (head.status < 200 || head.status > 299) throw NotAnArchive{head.status};
    file_ = std::make_unique<file_io::FileWriter>(path_);
  }
  void on_data(std::string_view chunk) override {
    // Only the first four bytes over the whole body are kept, even when they arrive split across
    // several chunks.
    for (size_t i = 0; i < chunk.size() && magic_.size() < 4; ++i) magic_.push_back(chunk[i]);
    file_->write(chunk);
    received_ += chunk.size();
  }
  void finish() {
    if (file_) file_->close();
  }
  // A ZIP starts with the local file header signature PK\x03\x04; any other 2xx body fails this
  // check.
  bool is_zip() const { return received_ > 3 && magic_ == std::string_view("PK\x03\x04", 4); }

private:
  std::filesystem::path path_;
  std::unique_ptr<file_io::FileWriter> file_;
  std::string magic_;
  std::uint64_t received_ = 0;
};

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

std::filesystem::path GitHubClient::download_zipball(const std::string& owner_in, const std::string& repo_in,
                                                     const std::optional<std::string>& git_ref) {
  const std::string owner = owner_name(owner_in);
  const std::string repo = repository_name(repo_in);
  std::string ref;
  // A missing or whitespace-only ref falls back to the default branch, which costs an extra
  // repository inspection.
  if (git_ref && !util::trim(*git_ref).empty()) {
    ref = checked_ref(strip_ref(*git_ref, false));
  } else {
    ref = inspect_repo(owner, repo).default_branch;
  }

  // The millisecond stamp keeps two downloads of the same repository from sharing a file, giving
  // names like addon-owner-repo-<ms>.zip.
  const std::filesystem::path path =
      user_data_.dir() / ("addon-" + owner + "-" + repo + "-" + std::to_string(clock_.unix_time_ms()) + ".zip");

  const std::string archive = config_.https_origin(config_.hosts.github_archive) + "/" + owner + "/" + repo;
  const std::string site = config_.https_origin(config_.hosts.github_site) + "/" + owner + "/" + repo;
  const std::string api = config_.https_origin(config_.hosts.github_api) + "/repos/" + owner + "/" + repo;
  struct Candidate {
    std::string url;
    bool api_host;
  };
  // Tried in this order: the archive host by branch, tag and bare ref, then the same three forms
  // on the site host, and last the API zipball. The API zipball is the only candidate that gets
  // the token header.
  const Candidate candidates[] = {
      {archive + "/zip/refs/heads/" + ref, false},
      {archive + "/zip/refs/tags/" + ref, false},
      {archive + "/zip/" + ref, false},
      {site + "/archive/refs/heads/" + ref + ".zip", false},
      {site + "/archive/refs/tags/" + ref + ".zip", false},
      {site + "/archive/" + ref + ".zip", false},
      {api + "/zipball/" + ref, true},
  };

  const std::string not_found = "branch " + ref + " was not found as a zip archive";
  std::optional<std::string> last_failure;
  bool rate_limit_seen = false;
  for (const Candidate& candidate : candidates) {
    // An unparsable URL skips to the next candidate without recording a failure.
    auto url = http::parse_http_url(candidate.url);
    if (!url) continue;
    http::Request request;
    request.url = std::move(*url);
    request.timeout = kArchiveTimeout;
    request.headers.set("Accept", "*/*");
    if (candidate.api_host) add_token_header(request.headers);

    // A fresh sink per candidate resets the kept bytes and the byte count, while every candidate
    // writes to the same path.
    ArchiveSink sink(path);
    try {
      http_.send(request, sink);
      sink.finish();
    } catch (const http::TransportError& e) {
      last_failure = e.message();
      remove_quietly(path);
      continue;
    } catch (const NotAnArchive& refused) {
      // Only the API candidate's 403 counts as a rate limit; a refusal from the other hosts means
      // this URL form did not serve the ref.
      if (candidate.api_host && refused.status == 403) {
        rate_limit_seen = true;
        last_failure = "GitHub rate limit reached while downloading. Wait a moment and try again.";
      } else {
        last_failure = not_found;
      }
      continue;
    } catch (const CommandError& e) {  // the file could not be written
      last_failure = e.message();
      remove_quietly(path);
      continue;
    }
    // Only a body with the ZIP signature is kept; its path is returned and the file becomes the
    // caller's.
    if (sink.is_zip()) return path;
    remove_quietly(path);
    last_failure = not_found;
  }

  const std::string what = owner + "/" + repo + " at " + ref;
  // A rate limit seen on the API candidate wins over whatever failed last.
  if (rate_limit_seen) throw CommandError("RATE_LIMITED", "GitHub rate limit reached while downloading " + what + ".");
  throw CommandError::io("GitHub download failed for " + what + " (" +
                         last_failure.value_or("no download URL succeeded") + ").");
}

}  // namespace brimvale::github
