/*
 * Maps file attributes to owner permission bits on POSIX and walks trees without following links.
 * Forced removal first widens the parent's and the tree's permissions, then deletes the tree and
 * leaves the check for leftovers to the caller.
 */
#include "platform/file_attributes.h"

#include "platform/posix/tree_walk.h"

#include <unistd.h>

namespace brimvale::platform {

namespace fs = std::filesystem;

namespace {

// Folders need read and search as well as write so that their entries can be listed and deleted;
// files need only owner write.
mode_t writable_bits(const struct stat& st) { return S_ISDIR(st.st_mode) ? S_IRWXU : S_IWUSR; }

}  // namespace

void clear_attributes(const fs::path& path, bool recursive) noexcept {
  try {
    posix::walk_tree_no_follow(path, recursive, [](const fs::path& p, const struct stat& st) {
      posix::add_mode_bits(p, st, writable_bits(st));
    });
  } catch (...) {
    // Best effort by contract.
  }
}

void set_hidden(const fs::path&) noexcept {}

bool is_marked_read_only(const fs::path& path) noexcept {
  struct stat st {};
  // A link or an entry that cannot be inspected counts as not read-only.
  if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
  return (st.st_mode & S_IWUSR) == 0;
}

void force_remove_tree(const fs::path& path) noexcept {
  try {
    const fs::path parent = path.parent_path();
    struct stat st {};
    // Deleting the tree's top entry needs write and search permission on the folder that holds it.
    if (!parent.empty() && ::lstat(parent.c_str(), &st) == 0) posix::add_mode_bits(parent, st, S_IRWXU);
    clear_attributes(path, true);
    std::error_code ec;
    // The error-code overload keeps a failed removal from throwing; what is left shows the result.
    fs::remove_all(path, ec);
  } catch (...) {
    // The caller looks at what is left.
  }
}

}  // namespace brimvale::platform
