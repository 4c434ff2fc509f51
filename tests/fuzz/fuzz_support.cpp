/*
 * Provides the process-wide sandbox, directory clearing and the property failure used by the fuzz
 * targets. The sandbox is a static built on the first call to sandbox(): it makes a unique temp
 * folder, points HOME and the XDG variables into it and moves the working directory there. At
 * process exit its destructor deletes the folder.
 */
#include "fuzz_support.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace brimvale::fuzz {

namespace fs = std::filesystem;

namespace {

struct Sandbox {
  fs::path root;
  Sandbox() {
    std::string pattern = (fs::temp_directory_path() / "brimvale-fuzz-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place; without the folder no target can run, so the process
    // aborts.
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    root = pattern;
    fs::create_directories(root / "cwd");
    ::setenv("HOME", root.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "xdg-data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    // Relative paths a target hands on resolve inside the sandbox as well.
    if (::chdir((root / "cwd").c_str()) != 0) {
      std::perror("chdir");
      std::abort();
    }
  }
  ~Sandbox() {
    std::error_code ec;
    // The working directory sits inside root, so it is moved out first; errors are ignored.
    fs::current_path(fs::temp_directory_path(), ec);
    clear_dir(root);
    fs::remove(root, ec);
  }
};

}  // namespace

const fs::path& sandbox() {
  static Sandbox box;
  return box.root;
}

void clear_dir(const fs::path& dir) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Owner permissions are added so remove_all can delete from folders a target made read-only;
    // links are skipped so their targets stay untouched.
    if (!it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code remove_ec;
    fs::remove_all(it->path(), remove_ec);
  }
}

void fail(std::string_view property, std::string_view detail) {
  std::fprintf(stderr, "property broken: %.*s\n", static_cast<int>(property.size()), property.data());
  if (!detail.empty()) std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size()), detail.data());
  std::abort();
}

}  // namespace brimvale::fuzz
