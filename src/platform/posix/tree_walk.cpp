#include "platform/posix/tree_walk.h"

#include <fcntl.h>
#include <cerrno>
#include <vector>

namespace brimvale::platform::posix {

namespace fs = std::filesystem;

void walk_tree_no_follow(const fs::path& path, bool recursive,
                         const std::function<void(const fs::path&, const struct stat&)>& visit) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return;
  visit(path, st);
  if (!recursive || !S_ISDIR(st.st_mode)) return;
  std::vector<fs::path> children;
  std::error_code ec;
  for (fs::directory_iterator it(path, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    children.push_back(it->path());
  }
  for (const auto& child : children) walk_tree_no_follow(child, true, visit);
}

void add_mode_bits(const fs::path& path, const struct stat& st, mode_t bits) {
  if (S_ISLNK(st.st_mode)) return;  // chmod would act on the link's target
  const mode_t wanted = (st.st_mode & 07777) | bits;
  if (wanted == (st.st_mode & 07777)) return;
  // AT_SYMLINK_NOFOLLOW closes the gap between lstat and chmod where the C library
  // supports it; otherwise fall back to the checked plain form.
  if (::fchmodat(AT_FDCWD, path.c_str(), wanted, AT_SYMLINK_NOFOLLOW) == 0) return;
  if (errno == ENOTSUP || errno == EOPNOTSUPP || errno == ENOSYS) {
    ::fchmodat(AT_FDCWD, path.c_str(), wanted, 0);
  }
}

}  // namespace brimvale::platform::posix
