/*
 * Decides at start-up whether the process runs as the installer. It checks the process arguments,
 * then the BRIMVALE_SETUP variable, then a marker entry beside the executable, in that order.
 */
#include "installer/setup_mode.h"

#include "platform/folders.h"

#include <cstdlib>
#include <system_error>

namespace brimvale {

bool decide_setup_mode(const std::vector<std::string>& args, const std::optional<std::string>& setup_env,
                       const std::optional<std::filesystem::path>& app_folder) {
  for (const auto& a : args) {
    if (a == "--install-wizard" || a == "--setup") return true;
  }
  // Only these three spellings count; "True" or "yes" do not.
  if (setup_env && (*setup_env == "true" || *setup_env == "TRUE" || *setup_env == "1")) return true;
  if (!app_folder) return false;
  // When the status cannot be read, the entry counts as absent, so setup mode stays off.
  std::error_code ec;
  // Any kind of entry counts, even a dangling link.
  return std::filesystem::exists(std::filesystem::symlink_status(*app_folder / kSetupPendingMarker, ec));
}

bool decide_setup_mode_for_process(const std::vector<std::string>& args) {
  std::optional<std::string> env;
  if (const char* value = std::getenv("BRIMVALE_SETUP")) env = value;
  std::optional<std::filesystem::path> folder;
  try {
    auto exe = platform::executable_path();
    if (exe.has_parent_path()) folder = exe.parent_path();
  } catch (...) {
    // An unresolvable folder simply means no marker.
  }
  return decide_setup_mode(args, env, folder);
}

}  // namespace brimvale
