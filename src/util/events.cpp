#include "util/events.h"

#include <algorithm>

namespace brimvale {

void EventHub::attach(std::shared_ptr<EventSink> sink) {
  std::lock_guard lock(mutex_);
  sinks_.push_back(std::move(sink));
}

void EventHub::detach(const std::shared_ptr<EventSink>& sink) {
  std::lock_guard lock(mutex_);
  sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
}

void EventHub::emit(const std::string& name, const nlohmann::ordered_json& payload) noexcept {
  try {
    // Invalid UTF-8 in a payload is replaced rather than failing the emitter.
    const std::string text = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::vector<std::shared_ptr<EventSink>> sinks;
    {
      std::lock_guard lock(mutex_);
      sinks = sinks_;
    }
    for (const auto& sink : sinks) {
      try {
        sink->deliver(name, text);
      } catch (...) {
        // A transport that cannot deliver must not disturb the emitting command.
      }
    }
  } catch (...) {
  }
}

}  // namespace brimvale
