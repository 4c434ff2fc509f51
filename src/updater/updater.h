#pragma once
#include "appdata/build_config.h"
#include "net/http_client.h"
#include "util/program_exit.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace brimvale {

class Clock;
class EventHub;

// The update downloaded and put in place by the last check; `install_update` reads it.
struct UpdateState {
  std::atomic<bool> downloaded{false};
};

// The program's self-update: asks the update endpoint for the release manifest, downloads
// this build's artifact (a ZIP of the program folder), verifies its minisign signature before
// anything is extracted, stages it beside the installation and switches it in. Every outcome
// is reported as an event; nothing is thrown to the caller.
class Updater {
public:
  // Artifacts larger than this are refused before or while they arrive.
  static constexpr std::uint64_t kMaxArtifactBytes = 256ull << 20;
  static constexpr std::chrono::minutes kDownloadTimeout{10};
  static constexpr std::chrono::seconds kManifestTimeout{30};

  Updater(const BuildConfig& config, const StartupRecord& startup, UpdateState& state, EventHub& events, Clock& clock);

  // The whole check-download-install sequence. A second call while one runs returns at once
  // without any event (two downloads would race to install).
  void check_for_updates();

private:
  void run_check();
  std::string fetch_manifest_text() const;
  void download_and_install(const std::string& url, const std::string& signature_text,
                            const std::filesystem::path& install);
  void download(const std::string& url, const std::filesystem::path& file) const;

  const BuildConfig& config_;
  const StartupRecord& startup_;
  UpdateState& state_;
  EventHub& events_;
  Clock& clock_;
  http::HttpClient client_;
  std::atomic<bool> running_{false};
};

}  // namespace brimvale
