#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace brimvale {

// The per-user record of the installation, `$XDG_CONFIG_HOME/brimvale/install.ini`:
// InstallLocation, UninstallString, DisplayIcon and QuietUninstallString, then one Shortcut
// line per desktop entry written (the uninstaller removes those). Paths lose their double
// quotes and trailing slashes before they are written.
std::string install_record_text(const std::filesystem::path& install, const std::filesystem::path& executable,
                                const std::vector<std::filesystem::path>& shortcuts);

std::filesystem::path install_record_path();

}  // namespace brimvale
