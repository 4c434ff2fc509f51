#pragma once
#include <chrono>
#include <string>

namespace brimvale::util {

// "YYYY-MM-DD" + separator + "HH:MM:SS" in UTC, whole seconds.
std::string format_utc(std::chrono::system_clock::time_point t, char separator);
// "YYYY-MM-DD HH:MM:SS" in UTC.
inline std::string format_utc_seconds(std::chrono::system_clock::time_point t) { return format_utc(t, ' '); }

}  // namespace brimvale::util
