/*
 * Hands a file tree to a user on POSIX. chown_tree sets each entry's owner without following
 * links, and grant_owner_full_control adds owner read and write bits, plus owner execute where it
 * fits. The public functions swallow every exception, so callers get no report of failure. The
 * administrators variant only adds owner bits.
 */
#include "platform/ownership.h"

#include "platform/posix/tree_walk.h"

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>
#include <vector>

namespace brimvale::platform {

namespace fs = std::filesystem;

namespace {

void chown_tree(const fs::path& path, uid_t uid) {
  posix::walk_tree_no_follow(path, true, [uid](const fs::path& p, const struct stat& st) {
    // A gid of -1 leaves the group unchanged, and lchown changes a link itself, not its target.
    if (st.st_uid != uid) ::lchown(p.c_str(), uid, static_cast<gid_t>(-1));
  });
}

// Owner rwX: read and write for everything, search for folders and already-executable files.
void grant_owner_full_control(const fs::path& path) {
  posix::walk_tree_no_follow(path, true, [](const fs::path& p, const struct stat& st) {
    mode_t bits = S_IRUSR | S_IWUSR;
    // For example, a 0644 file asks only for owner rw, while a 0704 file or any folder also asks
    // for owner x.
    if (S_ISDIR(st.st_mode) || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) bits |= S_IXUSR;
    // The entry may have changed owner since the walk looked at it; re-read before adding.
    struct stat now {};
    if (::lstat(p.c_str(), &now) == 0) posix::add_mode_bits(p, now, bits);
  });
}

}  // namespace

void take_ownership(const fs::path& path) noexcept {
  try {
    chown_tree(path, ::geteuid());
  } catch (...) {
  }
}

void grant_full_control_to_administrators(const fs::path& path) noexcept {
  try {
    grant_owner_full_control(path);
  } catch (...) {
  }
}

void grant_full_control_to_user(const fs::path& path, const std::string& user_name) noexcept {
  try {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwnam_r(user_name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return;
    chown_tree(path, found->pw_uid);
    grant_owner_full_control(path);
  } catch (...) {
  }
}

std::optional<std::string> user_name_from_environment() {
  const char* value = std::getenv("USER");
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace brimvale::platform
