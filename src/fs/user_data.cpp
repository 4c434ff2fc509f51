#include "fs/user_data.h"

#include "errors/os_error.h"
#include "platform/folders.h"

namespace brimvale {

std::filesystem::path UserData::dir() const {
  namespace fs = std::filesystem;
  const auto dir = platform::roaming_data_dir() / kAppIdentifier;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw os_error(ec);
  // Personal data lives here: owner-only, also for a folder an older version made 0755.
  const auto status = fs::status(dir, ec);
  constexpr auto kOthers = fs::perms::group_all | fs::perms::others_all;
  if (!ec && (status.permissions() & kOthers) != fs::perms::none) {
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
  }
  return dir;
}

}  // namespace brimvale
