#pragma once
#include <chrono>
#include <cstdint>
#include <string>

namespace brimvale::util {

// Milliseconds since 1970-01-01 UTC, from the system clock.
std::int64_t unix_time_ms();

// "YYYY-MM-DD" + separator + "HH:MM:SS" in UTC, whole seconds.
std::string format_utc(std::chrono::system_clock::time_point t, char separator);
// "YYYY-MM-DD HH:MM:SS" in UTC.
inline std::string format_utc_seconds(std::chrono::system_clock::time_point t) { return format_utc(t, ' '); }

}  // namespace brimvale::util
