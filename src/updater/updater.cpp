/*
 * Checks a remote release manifest for a newer version and, when one is offered, downloads,
 * verifies and installs it, reporting each stage to the page as events. run_check validates the
 * updater's own configuration, fetches and parses the manifest, compares its version with
 * BRIMVALE_VERSION and then calls download_and_install. That call downloads the artifact to a file
 * beside the install folder, verifies its minisign signature, extracts it to a partial folder and
 * switches that folder in. Both requests are refused unless the URL and every redirect target use
 * https.
 */
#include "updater/updater.h"

#include "errors/command_error.h"
#include "fs/folder_replace.h"
#include "fs/release_files.h"
#include "fs/robust_fs.h"
#include "fs/zip_extract.h"
#include "platform/file_writer.h"
#include "updater/minisign.h"
#include "updater/release_manifest.h"
#include "updater/update_progress.h"
#include "util/events.h"
#include "util/strings.h"

#include <iostream>
#include <memory>
#include <stdexcept>

namespace brimvale {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// A failure whose message goes to the page as it is.
class UpdateFailure : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Check errors that carry no information for the user (no manifest, server out of reach).
bool is_quiet_check_error(const std::string& message) {
  // Matched case-insensitively. Both failure texts built by fetch_manifest_text contain "could not
  // fetch", so a failed fetch or non-2xx status is never shown, while parse failures from
  // parse_release_manifest are.
  const std::string lower = util::ascii_lower(message);
  for (const char* fragment : {"404", "not found", "latest.json", "could not fetch"})
    if (util::contains(lower, fragment)) return true;
  return false;
}

std::optional<http::ParsedUrl> https_url(const std::string& text) {
  auto parsed = http::parse_http_url(util::trim(text));
  if (!parsed || parsed->scheme != "https") return std::nullopt;
  return parsed;
}

http::RedirectGuard https_only() {
  return [](const http::ParsedUrl& target) -> std::optional<std::string> {
    // Applied to each redirect target, so an https URL cannot be redirected to plain http.
    if (target.scheme != "https") return "the update may only be fetched over https";
    return std::nullopt;
  };
}

class ArtifactSink : public http::ResponseHandler {
public:
  ArtifactSink(const fs::path& file, EventHub& events) : file_(file), events_(events) {}

  void on_head(const http::ResponseHead& head) override {
    if (head.status < 200 || head.status > 299)
      throw UpdateFailure("Download request failed with status: " + std::to_string(head.status));
    const auto length = parse_content_length(head.header("content-length"));
    // An announced length over the limit refuses the download before the file is created; a
    // missing or unusable length lets it start.
    if (length && *length > Updater::kMaxArtifactBytes) throw too_large();
    progress_.emplace(length);
    writer_ = std::make_unique<platform::FileWriter>(file_, true);
  }

  void on_data(std::string_view chunk) override {
    // Checked before each write because the announced length may be missing or wrong, so the bytes
    // written never pass kMaxArtifactBytes.
    if (progress_->received() + chunk.size() > Updater::kMaxArtifactBytes) throw too_large();
    writer_->write(chunk);
    const unsigned percent = progress_->add(chunk.size());
    // Equal consecutive values tell the page nothing new.
    if (percent != last_) events_.emit("update-progress", percent);
    last_ = percent;
  }

  void finish() {
    // No writer means on_head never ran, so no response arrived.
    if (!writer_) throw UpdateFailure("The update download ended without an answer.");
    writer_->sync();
    writer_->close();
  }

private:
  static UpdateFailure too_large() {
    return UpdateFailure("The update is larger than " + std::to_string(Updater::kMaxArtifactBytes >> 20) +
                         " MB and was not downloaded.");
  }

  fs::path file_;
  EventHub& events_;
  std::optional<UpdateProgress> progress_;
  std::unique_ptr<platform::FileWriter> writer_;
  // -1 is never a percentage, so the first chunk always emits an event.
  long long last_ = -1;
};

void remove_if_present(const fs::path& p, Clock& clock) {
  try {
    remove_path_robust(p, clock);
  } catch (const CommandError&) {
  }
}

}  // namespace

Updater::Updater(const BuildConfig& config, const StartupRecord& startup, UpdateState& state, EventHub& events,
                 Clock& clock)
    : config_(config), startup_(startup), state_(state), events_(events), clock_(clock), client_(config) {}

void Updater::check_for_updates() {
  // exchange sets the flag and returns its earlier value, so a second call while a check is
  // running returns at once. The Release guard clears the flag on every exit, exceptions included.
  if (running_.exchange(true)) return;
  struct Release {
    std::atomic<bool>& flag;
    ~Release() { flag = false; }
  } release{running_};
  run_check();
}

std::string Updater::fetch_manifest_text() const {
  http::Request request;
  // run_check validates this URL before calling, which the dereference relies on.
  request.url = *https_url(config_.update_endpoint);
  request.headers.set("Accept", "application/json");
  request.timeout = kManifestTimeout;
  request.redirect_guard = https_only();
  // The body is collected up to 1 MiB (1 << 20 bytes).
  http::BodyCollector collector(1 << 20, CommandError::io("The release manifest is larger than 1 MB."));
  http::ResponseHead head;
  try {
    head = client_.send(request, collector);
  } catch (const http::TransportError& e) {
    throw UpdateFailure("Could not fetch the release manifest: " + e.message());
  } catch (const CommandError& e) {
    throw UpdateFailure(e.message());
  }
  if (head.status < 200 || head.status > 299)
    throw UpdateFailure("Could not fetch a valid release JSON from the remote (status " + std::to_string(head.status) +
                        ").");
  return collector.body;
}

void Updater::run_check() {
  events_.emit("update-checking", nullptr);

  // The updater's own configuration; without it there is nothing to check against.
  fs::path install;
  try {
    // Configuration faults are only written to standard error; no event is emitted and the check
    // ends.
    if (!https_url(config_.update_endpoint)) throw std::runtime_error("the update endpoint is not an https URL");
    (void)minisign::PublicKey::parse(config_.update_public_key);
    install = startup_.executable.parent_path();
    if (install.empty()) throw std::runtime_error("the application folder is unknown");
  } catch (const std::exception& e) {
    std::cerr << "[Brimvale] Updater unavailable: " << e.what() << "\n";
    return;
  }

  ReleaseManifest manifest;
  try {
    manifest = parse_release_manifest(fetch_manifest_text());
  } catch (const std::exception& e) {
    const std::string message = e.what();
    if (!is_quiet_check_error(message)) events_.emit("update-error", message);
    return;
  }
  const auto order = compare_versions(manifest.version, BRIMVALE_VERSION);
  // An unparsable version, or one equal to or older than the build's, reports not available; only
  // a strictly newer one proceeds.
  if (!order || *order <= 0) {
    events_.emit("update-not-available", nullptr);
    return;
  }
  // notes is null in the event when the manifest had none.
  const ordered_json offered{{"version", manifest.version},
                             {"notes", manifest.notes ? ordered_json(*manifest.notes) : ordered_json(nullptr)}};
  events_.emit("update-available", offered);

  try {
    download_and_install(manifest.url, manifest.signature, install);
  } catch (const CommandError& e) {
    events_.emit("update-error", e.message());
    return;
  } catch (const std::exception& e) {
    events_.emit("update-error", std::string(e.what()));
    return;
  }
  // Set only after the switch succeeds. 100 is emitted here because the sink holds progress at 99.
  state_.downloaded = true;
  events_.emit("update-progress", 100);
  events_.emit("update-downloaded", offered);
}

void Updater::download(const std::string& url, const fs::path& file) const {
  auto parsed = https_url(url);
  if (!parsed) throw UpdateFailure("The update's download address is not an https URL.");
  http::Request request;
  request.url = *parsed;
  request.headers.set("Accept", "application/octet-stream");
  request.timeout = kDownloadTimeout;
  request.redirect_guard = https_only();
  ArtifactSink sink(file, events_);
  try {
    client_.send(request, sink);
  } catch (const http::TransportError& e) {
    throw UpdateFailure("The update download failed: " + e.message());
  } catch (const std::system_error& e) {
    throw UpdateFailure("The update could not be saved: " + e.code().message());
  }
  // Called after send returns, so a response that never delivered a head fails here.
  sink.finish();
}

void Updater::download_and_install(const std::string& url, const std::string& signature_text, const fs::path& install) {
  // Refused before anything is fetched: a folder with files that are not the program's
  // (a build folder, /usr/bin) must never be swapped away.
  check_replaceable_installation(install);
  // Both are parsed before anything is fetched, so a malformed signature fails without network
  // traffic.
  const auto key = minisign::PublicKey::parse(config_.update_public_key);
  const auto signature = minisign::Signature::parse(signature_text);

  recover_interrupted_switch(install, clock_);
  fs::path download_file = install;
  // The download lands beside the install folder, e.g. /opt/brimvale gives
  // /opt/brimvale.brimvale-download; a leftover from an earlier run is removed first.
  download_file += ".brimvale-download";
  remove_if_present(download_file, clock_);
  struct Cleanup {
    fs::path file;
    Clock& clock;
    // Removes the download on every exit, success included; once extracted and switched in, the
    // archive is no longer needed.
    ~Cleanup() { remove_if_present(file, clock); }
  } cleanup{download_file, clock_};

  download(url, download_file);
  // Nothing from the archive is looked at before its signature holds.
  minisign::verify_file(key, signature, download_file);

  const fs::path partial = partial_folder_for(install);
  ExtractLimits limits;
  limits.keep_executable_bits = true;
  try {
    extract_zip_archive(download_file, partial, limits);
    check_staged_program(partial);
    switch_in_folder(partial, install, clock_);
  } catch (...) {
    // Any failure in extraction, the staged check or the switch removes the partial folder and
    // rethrows the original exception.
    remove_if_present(partial, clock_);
    throw;
  }
}

}  // namespace brimvale
