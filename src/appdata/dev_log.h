#pragma once
#include "appdata/settings.h"
#include "fs/user_data.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brimvale {

class Clock;

inline constexpr const char* kDevLogFile = "dev-mode.log";
inline constexpr std::uintmax_t kDevLogLimitBytes = 104857600;

// The developer-mode log: console lines of the page, filtered of warnings, anything that
// may carry a credential and known tooling or advertising noise.
class DevLog {
public:
  // Lines are stamped with the wall time of `clock`.
  DevLog(const UserData& user_data, const SettingsStore& settings, std::vector<std::string> ad_host_fragments,
         Clock& clock);

  // The line that would be written for this message, or nothing when it is dropped.
  // Does not look at developer mode.
  std::optional<std::string> format_line(const std::string& level, const std::string& message) const;
  // Never fails: every problem silently drops the message.
  void write(const std::string& level, const std::string& message) const noexcept;
  std::filesystem::path path() const { return user_data_.file(kDevLogFile); }

private:
  const UserData& user_data_;
  const SettingsStore& settings_;
  std::vector<std::string> noise_;
  Clock& clock_;
};

}  // namespace brimvale
