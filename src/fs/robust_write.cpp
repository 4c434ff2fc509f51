#include "fs/robust_write.h"

#include "errors/command_error.h"
#include "errors/os_error.h"
#include "fs/paths.h"
#include "fs/robust_fs.h"
#include "platform/files.h"
#include "util/clock.h"

#include <optional>

namespace brimvale {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace {

// Writes beside the target and renames over it; true when the target now holds the bytes.
bool replace_through_temp(const fs::path& path, std::string_view bytes, Clock& clock) {
  const std::string name = path.has_filename() ? paths::path_text(path.filename()) : "file";
  const fs::path temp = path.parent_path() / paths::from_text(std::string(paths::kTrashPrefix) + "tmp_" +
                                                              std::to_string(clock.unix_time_ms()) + "_" + name);
  if (platform::try_write_file(temp, bytes)) return false;
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (!ec) return true;
  fs::remove(temp, ec);
  return false;
}

}  // namespace

void write_file_robust(const fs::path& path, std::string_view bytes, Clock& clock) {
  const fs::path parent = path.parent_path();
  std::error_code ec;
  if (!parent.empty()) {
    fs::create_directories(parent, ec);
    if (ec) throw os_error(ec);
  }
  std::optional<std::error_code> last;
  for (int attempt = 0; attempt < 4; ++attempt) {
    const std::error_code err = platform::try_write_file(path, bytes);
    if (!err) return;
    last = err;
    if (err == std::errc::no_such_file_or_directory) {
      if (!parent.empty()) fs::create_directories(parent, ec);
      clock.sleep_for(milliseconds(50));
      continue;
    }
    if (!is_lock_or_permission_error(err)) throw os_error(err);
    clear_attributes(path, false);
    clock.sleep_for(milliseconds(100));
    if (attempt >= 1 && replace_through_temp(path, bytes, clock)) return;
    clock.sleep_for(milliseconds(150 * std::max(1, attempt)));
  }
  throw last ? os_error(*last) : CommandError::io("Failed to write file.");
}

}  // namespace brimvale
