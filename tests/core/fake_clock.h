#pragma once
// A clock for tests: it stands still until advanced, and a sleep returns at once after
// moving it forward by the time asked for, so waits cost nothing and are recorded. Safe
// to use from several threads. Header only, so benchmarks can use it as well.
#include "util/clock.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <vector>

namespace brimvale::test {

class FakeClock final : public Clock {
public:
  // 2026-01-01 00:00:00 UTC on the wall; the steady time starts at its epoch.
  static constexpr std::chrono::system_clock::time_point kDefaultWallStart{std::chrono::milliseconds(1767225600000)};

  std::chrono::steady_clock::time_point now() override {
    std::lock_guard lock(mutex_);
    elapsed_ += step_on_read_;
    return std::chrono::steady_clock::time_point{} + elapsed_;
  }
  std::chrono::system_clock::time_point wall_now() override {
    std::lock_guard lock(mutex_);
    return wall_start_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed_);
  }

  void sleep_for(std::chrono::milliseconds duration) override {
    std::lock_guard lock(mutex_);
    sleeps_.push_back(duration);
    elapsed_ += duration;
  }
  bool sleep_for(std::chrono::milliseconds duration, std::stop_token stop) override {
    std::lock_guard lock(mutex_);
    sleeps_.push_back(duration);
    if (stop.stop_requested()) return true;
    elapsed_ += duration;
    return false;
  }

  // Moves both times forward.
  void advance(std::chrono::steady_clock::duration by) {
    std::lock_guard lock(mutex_);
    elapsed_ += by;
  }
  // Sets the wall time; the steady time stays where it is.
  void set_wall_time(std::chrono::system_clock::time_point wall) {
    std::lock_guard lock(mutex_);
    wall_start_ = wall - std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed_);
  }
  void set_unix_time_ms(std::int64_t ms) {
    set_wall_time(std::chrono::system_clock::time_point{std::chrono::milliseconds(ms)});
  }
  // Makes every look at the steady time first move the clock by `step` (zero: stand still).
  void move_on_each_read(std::chrono::steady_clock::duration step) {
    std::lock_guard lock(mutex_);
    step_on_read_ = step;
  }

  // The waits asked for so far, in milliseconds, oldest first.
  std::vector<long long> sleeps_ms() const {
    std::lock_guard lock(mutex_);
    std::vector<long long> out;
    for (const auto& d : sleeps_) out.push_back(d.count());
    return out;
  }
  void clear_sleeps() {
    std::lock_guard lock(mutex_);
    sleeps_.clear();
  }

private:
  mutable std::mutex mutex_;
  std::chrono::system_clock::time_point wall_start_ = kDefaultWallStart;
  std::chrono::steady_clock::duration elapsed_{};
  std::chrono::steady_clock::duration step_on_read_{};
  std::vector<std::chrono::milliseconds> sleeps_;
};

}  // namespace brimvale::test
