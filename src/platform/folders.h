#pragma once
#include <filesystem>

namespace brimvale::platform {

// Per-user folder for roaming application data ($XDG_DATA_HOME, else ~/.local/share).
std::filesystem::path roaming_data_dir();
// Per-user folder for local, machine-bound data and caches ($XDG_CACHE_HOME, else ~/.cache).
std::filesystem::path local_data_dir();
// Per-user configuration folder ($XDG_CONFIG_HOME, else ~/.config).
std::filesystem::path config_dir();
// Full path of the running executable.
std::filesystem::path executable_path();

}  // namespace brimvale::platform
