#include "fs/robust_write.h"

#include "errors/command_error.h"
#include "errors/os_error.h"
#include "fs/paths.h"
#include "fs/robust_fs.h"
#include "platform/files.h"
#include "util/clock.h"

#include <cerrno>
#include <optional>

namespace brimvale {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace {

// Writes beside the target, flushes it to disk and renames it over the target, so a crash or
// a full disk leaves either the old or the new file, never a cut one. The target's permission
// bits are kept (without execute bits, like every file this program writes).
std::error_code replace_through_temp(const fs::path& path, std::string_view bytes, Clock& clock) {
  const std::string name = path.has_filename() ? paths::path_text(path.filename()) : "file";
  const fs::path temp = path.parent_path() / paths::from_text(std::string(paths::kTrashPrefix) + "tmp_" +
                                                              std::to_string(clock.unix_time_ms()) + "_" + name);
  std::error_code ec = platform::try_write_file(temp, bytes, platform::FileSync::Flush);
  if (!ec) {
    const auto old = fs::status(path, ec);
    ec.clear();
    if (fs::is_regular_file(old)) {
      const auto exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
      fs::permissions(temp, old.permissions() & ~exec & fs::perms::mask, ec);
      ec.clear();
    }
    fs::rename(temp, path, ec);
  }
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
  }
  return ec;
}

}  // namespace

void write_file_robust(const fs::path& path, std::string_view bytes, Clock& clock) {
  const fs::path parent = path.parent_path();
  std::error_code ec;
  if (!parent.empty()) {
    fs::create_directories(parent, ec);
    if (ec) throw os_error(ec);
  }
  // A link is written through, as before; anything else is replaced whole.
  if (!fs::is_symlink(fs::symlink_status(path, ec))) {
    const std::error_code replaced = replace_through_temp(path, bytes, clock);
    if (!replaced) return;
    // When the disk cannot take the bytes, writing in place would only cut the old file.
    if (replaced == std::errc::no_space_on_device || replaced == std::errc::io_error || replaced.value() == EDQUOT)
      throw os_error(replaced);
    // Otherwise (a folder that refuses new files, a name too long for the temp file) the
    // target itself may still be writable: go on in place.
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
    if (attempt >= 1 && !replace_through_temp(path, bytes, clock)) return;
    clock.sleep_for(milliseconds(150 * std::max(1, attempt)));
  }
  throw last ? os_error(*last) : CommandError::io("Failed to write file.");
}

}  // namespace brimvale
