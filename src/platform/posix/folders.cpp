/*
 * Resolves per-user folders on POSIX. Home comes from HOME when it is absolute, else from the
 * password database. The data, cache and config folders follow the XDG variables, with fallbacks
 * under home. The desktop is read from user-dirs.dirs in the config folder, and the program's own
 * path comes from /proc/self/exe.
 */
#include "platform/folders.h"

#include <stdexcept>

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <string>

namespace brimvale::platform {

std::filesystem::path home_dir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') return home;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
  throw std::runtime_error("The home folder of the current user could not be determined.");
}

namespace {

// XDG rule: the variable when it holds an absolute path, else the fallback under home.
std::filesystem::path xdg_dir(const char* variable, const char* fallback) {
  if (const char* value = std::getenv(variable); value != nullptr && *value == '/') return value;
  return home_dir() / fallback;
}

}  // namespace

std::filesystem::path roaming_data_dir() { return xdg_dir("XDG_DATA_HOME", ".local/share"); }
std::filesystem::path local_data_dir() { return xdg_dir("XDG_CACHE_HOME", ".cache"); }
std::filesystem::path config_dir() { return xdg_dir("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path desktop_dir() {
  // Lines of the form XDG_DESKTOP_DIR="$HOME/Desktop" or XDG_DESKTOP_DIR="/abs/path".
  std::ifstream in(config_dir() / "user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DESKTOP_DIR=\"";
    if (!line.starts_with(key) || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
      // A backslash makes the next character literal; a lone trailing backslash is kept as it is.
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      unescaped.push_back(value[i]);
    }
    if (unescaped == "$HOME") return home_dir();
    // substr(6) skips the six characters of "$HOME/", so "$HOME/Desktop" becomes
    // home_dir()/"Desktop".
    if (unescaped.starts_with("$HOME/")) return home_dir() / unescaped.substr(6);
    // Relative values and other unexpanded forms are skipped, so a later matching line or the
    // default below may still apply.
    if (unescaped.starts_with("/")) return unescaped;
  }
  return home_dir() / "Desktop";
}

std::filesystem::path executable_path() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) throw std::runtime_error("The program's own path could not be read: " + ec.message());
  return path;
}

}  // namespace brimvale::platform
