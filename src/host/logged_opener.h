#pragma once
#include "host/desktop_shell.h"

#include <filesystem>
#include <mutex>

namespace brimvale {

// The environment variable that names a file where browser mode writes the URLs and paths
// it was asked to open, instead of opening them (for tests driving browser mode).
inline constexpr const char* kOpenedUrlsLogEnv = "BRIMVALE_OPENED_URLS_LOG";

// An opener that appends one line per request to a file and opens nothing.
class LoggedOpener : public Opener {
public:
  explicit LoggedOpener(std::filesystem::path file) : file_(std::move(file)) {}

  void open_url(const std::string& url) override { append("url", url); }
  void open_path(const std::filesystem::path& path) override { append("path", path.string()); }
  void reveal(const std::filesystem::path& path) override { append("reveal", path.string()); }

private:
  // Throws std::runtime_error when the file cannot be written.
  void append(const char* kind, const std::string& target);

  std::mutex mutex_;
  std::filesystem::path file_;
};

}  // namespace brimvale
