#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace brimvale::shell {

// An answer that the main thread gives to a waiting worker thread. The worker gives up when
// the window goes away (`alive` turns false), so a worker never waits on a main loop that
// has stopped turning.
template <typename T>
class UiAnswer {
public:
  void set(T value) {
    {
      std::lock_guard lock(mutex_);
      if (value_) return;
      value_ = std::move(value);
    }
    ready_.notify_all();
  }

  std::optional<T> wait(const std::atomic<bool>& alive) {
    std::unique_lock lock(mutex_);
    while (!value_) {
      if (!alive.load()) return std::nullopt;
      ready_.wait_for(lock, std::chrono::milliseconds(200));
    }
    return value_;
  }

private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::optional<T> value_;
};

}  // namespace brimvale::shell
