#pragma once
#include <chrono>
#include <string>

namespace brimvale::util {

// "YYYY-MM-DD HH:MM:SS" in UTC.
std::string format_utc_seconds(std::chrono::system_clock::time_point t);

}  // namespace brimvale::util
