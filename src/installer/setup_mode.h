#pragma once
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brimvale {

inline constexpr const char* kSetupPendingMarker = ".setup-pending";

// Whether this process runs as the per-user installer. `active` is decided once at start-up;
// `finished` is set once the installer has done its work in this process.
struct SetupUiState {
  std::atomic<bool> active{false};
  std::atomic<bool> finished{false};

  bool is_setup_mode() const { return active.load() && !finished.load(); }
};

// First rule that applies wins: a "--install-wizard" or "--setup" argument; BRIMVALE_SETUP
// set to exactly "true", "TRUE" or "1"; a ".setup-pending" entry in the application folder.
// `setup_env` is the variable's value (nothing when unset); `app_folder` is nothing when the
// folder of the executable cannot be resolved.
bool decide_setup_mode(const std::vector<std::string>& args, const std::optional<std::string>& setup_env,
                       const std::optional<std::filesystem::path>& app_folder);

// The same decision for this process: its arguments, its environment, its own folder.
bool decide_setup_mode_for_process(const std::vector<std::string>& args);

}  // namespace brimvale
