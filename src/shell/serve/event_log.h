#pragma once
#include "util/events.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace brimvale::shell {

// Events for browser-mode pages, which fetch them by long polling. Every event gets the
// next sequence number; a page asks for everything after the last number it saw, so the
// events emitted before it connected are waiting for it. Keeps the newest `capacity`.
class EventLog : public EventSink {
public:
  struct Entry {
    std::uint64_t seq;
    std::string name;
    std::string payload_json;
  };
  struct Batch {
    std::uint64_t next = 0;  // the number to ask after next time
    std::vector<Entry> events;
  };

  explicit EventLog(std::size_t capacity = 1000) : capacity_(capacity) {}

  void deliver(const std::string& name, const std::string& payload_json) override;
  // Returns at once when events after `after` exist; otherwise waits until one arrives,
  // `wait` passes or stop() is called, and returns what is there (maybe nothing).
  Batch wait_after(std::uint64_t after, std::chrono::milliseconds wait);
  void stop();

  // {"next":N,"events":[{"name":..,"payload":..}]} - payloads are already JSON.
  static std::string to_json(const Batch& batch);

private:
  Batch collect(std::uint64_t after) const;

  std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Entry> entries_;
  std::uint64_t last_seq_ = 0;
  bool stopping_ = false;
};

}  // namespace brimvale::shell
