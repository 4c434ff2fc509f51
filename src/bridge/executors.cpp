/*
 * Runs posted jobs on a fixed set of threads that take them from one shared queue. Destruction
 * lets the threads finish every queued job before they are joined.
 */
#include "bridge/executors.h"

namespace brimvale {

WorkQueue::WorkQueue(std::size_t threads) {
  // Zero threads would leave posted jobs never run, so at least one thread is started.
  if (threads == 0) threads = 1;
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkQueue::~WorkQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkQueue::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  ready_.notify_one();
}

void WorkQueue::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Returns only when stopping and the queue is empty, so jobs queued before destruction still
      // run.
      if (jobs_.empty()) return;  // stopping and drained
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // The job runs outside the lock so other threads can post or take jobs meanwhile.
    job();
  }
}

}  // namespace brimvale
