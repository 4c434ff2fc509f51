#pragma once
#include <chrono>
#include <cstdint>
#include <stop_token>

namespace brimvale {

// Where the program reads the time and waits. Services take one by reference from the
// composition root, so that tests can hand in a clock that never sleeps and moves only
// when told.
class Clock {
public:
  virtual ~Clock() = default;

  // For ages and intervals: never jumps when the wall clock is set.
  virtual std::chrono::steady_clock::time_point now() = 0;
  // Calendar time, for what is stored or shown.
  virtual std::chrono::system_clock::time_point wall_now() = 0;
  // Milliseconds since 1970-01-01 UTC, of wall_now().
  std::int64_t unix_time_ms();

  // Blocks the calling thread for `duration`.
  virtual void sleep_for(std::chrono::milliseconds duration) = 0;
  // The same wait, cut short once `stop` is requested; true when it was.
  virtual bool sleep_for(std::chrono::milliseconds duration, std::stop_token stop) = 0;
};

// The machine's clocks and real sleeping.
Clock& real_clock();

}  // namespace brimvale
