/*
 * Copies and moves files and folder trees without following links. copy_path first refuses a copy
 * into itself and removes whatever sits at the destination. It then copies a link as a link and a
 * regular file through copy_one_file, and hands anything else to copy_dir_recursive.
 * move_dir_with_retry prefers a rename and falls back to copy_path followed by robust removal of
 * the source.
 */
#include "errors/command_error.h"
#include "errors/os_error.h"
#include "fs/paths.h"
#include "fs/robust_fs.h"
#include "platform/file_attributes.h"
#include "platform/file_locks.h"
#include "util/clock.h"

#include <chrono>

namespace brimvale {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Component-wise equality, ignoring redundant separators and `.` steps.
bool same_components(const fs::path& a, const fs::path& b) {
  // Purely lexical: "a/./b/" and "a/b" both give [a, b]; links and ".." are not resolved here.
  auto parts = [](const fs::path& p) {
    std::vector<fs::path> out;
    for (const auto& part : p) {
      if (!part.empty() && part != ".") out.push_back(part);
    }
    return out;
  };
  return parts(a) == parts(b);
}

// Where the two paths lead on disk, as far as they exist.
bool leads_into(const fs::path& inner, const fs::path& outer) {
  std::error_code ec1, ec2;
  const fs::path i = fs::weakly_canonical(inner, ec1);
  const fs::path o = fs::weakly_canonical(outer, ec2);
  // When either path cannot be resolved the answer is no, so the copy goes ahead.
  if (ec1 || ec2) return false;
  return paths::is_within(paths::path_text(i), paths::path_text(o));
}

void create_dirs(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw os_error(ec);
}

void copy_one_file(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  // Never write through a link that happens to sit where the copy goes.
  if (fs::is_symlink(fs::symlink_status(target, ec))) fs::remove(target, ec);
  fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
  if (ec) throw os_error(ec);
}

}  // namespace

void copy_dir_recursive(const fs::path& source, const fs::path& destination) {
  create_dirs(destination);
  std::error_code ec;
  fs::directory_iterator it(source, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path target = destination / it->path().filename();
    // symlink_status keeps a link to a folder from being descended into.
    const auto status = it->symlink_status(ec);
    if (ec) break;
    if (fs::is_directory(status)) {
      copy_dir_recursive(it->path(), target);
    } else if (fs::is_regular_file(status)) {
      create_dirs(target.parent_path());
      copy_one_file(it->path(), target);
    }
    // Links and special files are skipped: a link may lead anywhere.
  }
  // A failing status breaks out with ec set, so it is reported here just like a listing error.
  if (ec) throw os_error(ec);
}

void copy_path(const fs::path& source, const fs::path& destination, Clock& clock) {
  std::error_code ec;
  const auto status = fs::symlink_status(source, ec);
  if (!fs::exists(status)) {
    throw CommandError::not_found("Source path does not exist: " + paths::path_text(source));
  }
  if (same_components(source, destination)) return;
  // E.g. copying "mods" to "mods/backup" resolves the destination inside the source; only when the
  // source also lies inside the destination are both the same folder.
  if (!fs::is_symlink(status) && fs::is_directory(status) && leads_into(destination, source)) {
    // Would otherwise copy its own output again and again. Also covers two names of one folder.
    if (leads_into(source, destination)) return;
    throw CommandError::io("Cannot copy " + paths::path_text(source) + " into itself.");
  }
  if (fs::exists(fs::symlink_status(destination, ec))) {
    // fs::status follows links, so a destination link that leads to the source counts as the same
    // item and is kept; a dangling link fails exists and is removed.
    if (fs::exists(fs::status(destination, ec)) && fs::equivalent(source, destination, ec))
      return;  // one item, two names
    remove_path_robust(destination, clock);
  }
  if (fs::is_symlink(status)) {
    create_dirs(destination.parent_path());
    fs::copy_symlink(source, destination, ec);
    if (ec) throw os_error(ec);
    return;
  }
  if (!fs::is_regular_file(status)) {
    copy_dir_recursive(source, destination);
    return;
  }
  create_dirs(destination.parent_path());
  copy_one_file(source, destination);
}

void move_dir_with_retry(const fs::path& source, const fs::path& destination, Clock& clock) {
  create_dirs(destination.parent_path());
  std::error_code ec;
  fs::rename(source, destination, ec);
  if (!ec) return;
  // Only access and sharing refusals get the attribute-clearing retry; any other rename error,
  // such as a move across volumes, goes straight to the copy.
  if (platform::is_access_or_sharing_error(ec)) {
    platform::clear_attributes(source, true);
    clock.sleep_for(150ms);
    fs::rename(source, destination, ec);
    if (!ec) return;
  }
  // If the copy throws, the source is still whole; it is removed only after a complete copy.
  copy_path(source, destination, clock);
  remove_path_robust(source, clock);
}

}  // namespace brimvale
