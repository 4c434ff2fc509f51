#pragma once
#include <filesystem>

namespace brimvale::platform {

// Per-user folder for roaming application data ($XDG_DATA_HOME, else ~/.local/share).
std::filesystem::path roaming_data_dir();
// Per-user folder for local, machine-bound data and caches ($XDG_CACHE_HOME, else ~/.cache).
std::filesystem::path local_data_dir();
// Per-user configuration folder ($XDG_CONFIG_HOME, else ~/.config).
std::filesystem::path config_dir();
// The user's home folder ($HOME, else the password database).
std::filesystem::path home_dir();
// The user's desktop folder: XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop. It may not
// exist, and may be the home folder itself where no desktop is configured.
std::filesystem::path desktop_dir();
// Full path of the running executable.
std::filesystem::path executable_path();

}  // namespace brimvale::platform
