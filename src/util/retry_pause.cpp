/*
 * Keeps a replaceable retry wait behind a mutex. retry_pause copies the current function under the
 * lock and waits outside it, so a long wait never blocks a replacement, and it sleeps for real
 * when no function is set.
 */
#include "util/retry_pause.h"

#include <mutex>
#include <thread>
#include <utility>

namespace brimvale {

namespace {
std::mutex& pause_mutex() {
  static std::mutex m;
  return m;
}
RetryPauseFunction& pause_function() {
  static RetryPauseFunction f;
  return f;
}
}  // namespace

void retry_pause(std::chrono::milliseconds duration) {
  RetryPauseFunction f;
  {
    std::lock_guard lock(pause_mutex());
    f = pause_function();
  }
  if (f) {
    f(duration);
  } else {
    std::this_thread::sleep_for(duration);
  }
}

RetryPauseFunction set_retry_pause_function(RetryPauseFunction pause) {
  std::lock_guard lock(pause_mutex());
  return std::exchange(pause_function(), std::move(pause));
}

}  // namespace brimvale
