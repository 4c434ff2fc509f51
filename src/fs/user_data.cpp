#include "fs/user_data.h"

#include "errors/os_error.h"
#include "platform/folders.h"

namespace brimvale {

std::filesystem::path UserData::dir() const {
  const auto dir = platform::roaming_data_dir() / kAppIdentifier;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) throw os_error(ec);
  return dir;
}

}  // namespace brimvale
