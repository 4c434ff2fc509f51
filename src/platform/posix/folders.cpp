#include "platform/folders.h"

#include <stdexcept>

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>

namespace brimvale::platform {

namespace {

std::filesystem::path home_dir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') return home;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
  throw std::runtime_error("The home folder of the current user could not be determined.");
}

// XDG rule: the variable when it holds an absolute path, else the fallback under home.
std::filesystem::path xdg_dir(const char* variable, const char* fallback) {
  if (const char* value = std::getenv(variable); value != nullptr && *value == '/') return value;
  return home_dir() / fallback;
}

}  // namespace

std::filesystem::path roaming_data_dir() { return xdg_dir("XDG_DATA_HOME", ".local/share"); }
std::filesystem::path local_data_dir() { return xdg_dir("XDG_CACHE_HOME", ".cache"); }
std::filesystem::path config_dir() { return xdg_dir("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path executable_path() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) throw std::runtime_error("The program's own path could not be read: " + ec.message());
  return path;
}

}  // namespace brimvale::platform
