/*
 * Records the first request to end the program, passes it to the transport's handler and keeps the
 * follow-up action until the transport runs it once.
 */
#include "util/program_exit.h"

namespace brimvale {

void ProgramExit::set_handler(Handler on_request) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(on_request);
}

void ProgramExit::request(std::function<void()> after) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    if (requested_) return;
    requested_ = true;
    after_ = std::move(after);
    handler = handler_;
  }
  // The handler is called outside the lock, so a handler that calls requested() does not deadlock.
  if (handler) handler();
}

bool ProgramExit::requested() const {
  std::lock_guard lock(mutex_);
  return requested_;
}

void ProgramExit::run_after() {
  std::function<void()> after;
  {
    std::lock_guard lock(mutex_);
    after = std::move(after_);
    // Cleared explicitly because a moved-from std::function is not guaranteed to be empty; a
    // second call then does nothing.
    after_ = nullptr;
  }
  if (after) after();
}

}  // namespace brimvale
