#include "util/clock.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace brimvale {

using namespace std::chrono;

std::int64_t Clock::unix_time_ms() { return duration_cast<milliseconds>(wall_now().time_since_epoch()).count(); }

namespace {

class RealClock final : public Clock {
public:
  steady_clock::time_point now() override { return steady_clock::now(); }
  system_clock::time_point wall_now() override { return system_clock::now(); }

  void sleep_for(milliseconds duration) override { std::this_thread::sleep_for(duration); }

  bool sleep_for(milliseconds duration, std::stop_token stop) override {
    // In steps of a day: the clock arithmetic of one huge wait would overflow and return
    // at once, turning a very long wait into none.
    constexpr milliseconds kStep = hours(24);
    std::mutex mutex;
    std::condition_variable_any wakeup;
    std::unique_lock lock(mutex);
    while (duration > milliseconds::zero()) {
      const milliseconds step = std::min(duration, kStep);
      wakeup.wait_for(lock, stop, step, [] { return false; });
      if (stop.stop_requested()) return true;
      duration -= step;
    }
    return stop.stop_requested();
  }
};

}  // namespace

Clock& real_clock() {
  static RealClock clock;
  return clock;
}

}  // namespace brimvale
