/*
 * Keeps a process-wide count of marked paths guarded by one mutex. Each InFlightMark adds one for
 * its path's key when built and takes it off when destroyed, erasing the entry at zero.
 * is_in_flight compares a path's key with every marked key in both directions.
 */
#include "fs/in_flight.h"

#include "fs/paths.h"

#include <map>
#include <mutex>

namespace brimvale {

namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, int> marks;  // path key -> count
};

// Never destroyed: a detached worker may still drop its mark while the program exits.
Registry& registry() {
  static auto* r = new Registry();
  return *r;
}

// Lexical normalisation comes first, so spellings such as a/./b and a/b share one key.
std::string key_of(const std::filesystem::path& path) {
  return paths::path_key(paths::path_text(path.lexically_normal()));
}

}  // namespace

InFlightMark::InFlightMark(std::filesystem::path path) : path_(std::move(path)) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  ++r.marks[key_of(path_)];
}

InFlightMark::~InFlightMark() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  const auto it = r.marks.find(key_of(path_));
  // A missing entry is tolerated, and the entry is erased at zero so the map holds only live
  // marks.
  if (it != r.marks.end() && --it->second == 0) r.marks.erase(it);
}

bool is_in_flight(const std::filesystem::path& path) {
  const std::string key = key_of(path);
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  for (const auto& [marked, count] : r.marks) {
    // Checking both directions makes a marked scratch folder protect both its contents and the
    // folders that contain it.
    if (paths::is_within(marked, key) || paths::is_within(key, marked)) return true;
  }
  return false;
}

}  // namespace brimvale
