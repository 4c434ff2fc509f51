#pragma once
#include "appdata/build_config.h"
#include "fs/user_data.h"
#include "net/http_client.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brimvale {

class Clock;

// The name an archive is saved under: the last path component of `wanted`, trimmed, every
// character but ASCII letters, digits, '-', '.', '_' replaced by '_', '_' trimmed from both
// ends, "addon.zip" when nothing is left, ".zip" appended when missing. Nothing when the
// name is empty or contains "..".
std::optional<std::string> zip_file_name_for(std::string_view wanted);

struct DownloadProgress {
  std::uint64_t loaded = 0;  // bytes written so far
  std::uint64_t total = 0;   // announced body length, 0 when unknown
  unsigned percent = 0;      // share of an install's progress bar: 0..90
};

// Streams remote ZIP archives into the user data directory.
class ZipDownloader {
public:
  using ProgressFn = std::function<void(const DownloadProgress&)>;
  static constexpr std::chrono::milliseconds kProgressInterval{200};
  static constexpr std::chrono::seconds kTimeout{180};

  // `clock` paces the progress reports and the removal of rejected files.
  ZipDownloader(const BuildConfig& config, const UserData& user_data, Clock& clock);

  // Saves the body of `url` and returns the file's path. `on_progress`, when set, gets
  // throttled reports while the body arrives and a last one (percent 90) on success.
  // Throws CommandError.
  std::filesystem::path download(const std::string& url, const std::string& file_name,
                                 const ProgressFn& on_progress) const;

private:
  http::HttpClient client_;
  const UserData& user_data_;
  Clock& clock_;
};

}  // namespace brimvale
