/*
 * Keeps a bounded, numbered log of events for long-polling pages. deliver appends under the mutex,
 * drops the oldest entries past capacity and wakes waiters. wait_after sleeps on the condition
 * variable and then, still holding the lock, lets collect pick the entries after the page's
 * number; to_json writes the result.
 */
#include "shell/serve/event_log.h"

#include <nlohmann/json.hpp>

namespace brimvale::shell {

void EventLog::deliver(const std::string& name, const std::string& payload_json) {
  {
    std::lock_guard lock(mutex_);
    entries_.push_back({++last_seq_, name, payload_json});
    while (entries_.size() > capacity_) entries_.pop_front();
  }
  // Waiters are woken only after the lock is released, so they can take it at once.
  arrived_.notify_all();
}

// Runs only under mutex_, which wait_after holds.
EventLog::Batch EventLog::collect(std::uint64_t after) const {
  Batch batch;
  // A number from the future (a page of an earlier server) starts over from now.
  batch.next = after > last_seq_ ? last_seq_ : after;
  // Entries ascend by seq, so next ends at the newest one returned: with entries 5, 6, 7 and after
  // 6, the batch is [7] and next is 7.
  for (const auto& e : entries_) {
    if (e.seq > after) {
      batch.events.push_back(e);
      batch.next = e.seq;
    }
  }
  return batch;
}

EventLog::Batch EventLog::wait_after(std::uint64_t after, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  arrived_.wait_for(lock, wait, [&] { return stopping_ || last_seq_ != after; });
  return collect(after);
}

void EventLog::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  arrived_.notify_all();
}

std::string EventLog::to_json(const Batch& batch) {
  std::string out = "{\"next\":" + std::to_string(batch.next) + ",\"events\":[";
  for (std::size_t i = 0; i < batch.events.size(); ++i) {
    if (i) out += ',';
    // An invalid UTF-8 name is replaced rather than making the dump throw; the payload is copied
    // in verbatim.
    out += "{\"name\":" +
           nlohmann::json(batch.events[i].name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
           ",\"payload\":" + batch.events[i].payload_json + "}";
  }
  return out + "]}";
}

}  // namespace brimvale::shell
