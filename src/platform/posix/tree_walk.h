#pragma once
#include <sys/stat.h>

#include <filesystem>
#include <functional>

namespace brimvale::platform::posix {

// Visits `path` and, when it is a real folder (not a link), everything below it, parents
// before children. `visit` may change a folder's permissions before it is descended into.
// Links are visited as themselves and never followed; unreadable folders are skipped.
void walk_tree_no_follow(const std::filesystem::path& path, bool recursive,
                         const std::function<void(const std::filesystem::path&, const struct stat&)>& visit);

// Adds permission bits to one entry without following a link. Failures are ignored.
void add_mode_bits(const std::filesystem::path& path, const struct stat& st, mode_t bits);

}  // namespace brimvale::platform::posix
