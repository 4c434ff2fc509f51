/*
 * Formats a time point as a UTC calendar date and clock time, dropping fractions of a second.
 */
#include "util/time_format.h"

#include <cstdio>

namespace brimvale::util {

std::string format_utc(std::chrono::system_clock::time_point t, char separator) {
  using namespace std::chrono;
  const auto secs = floor<seconds>(t);
  const auto day = floor<days>(secs);
  const year_month_day ymd{day};
  // secs - day lies in [0, 24 h): 90061 s after the epoch gives day 1 and 3661 s, which prints as
  // 01:01:01.
  const hh_mm_ss hms{secs - day};
  char out[32];
  std::snprintf(out, sizeof out, "%04d-%02u-%02u%c%02ld:%02ld:%02lld", int(ymd.year()), unsigned(ymd.month()),
                unsigned(ymd.day()), separator, long(hms.hours().count()), long(hms.minutes().count()),
                static_cast<long long>(hms.seconds().count()));
  return out;
}

}  // namespace brimvale::util
