#pragma once
#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace brimvale {

// A transport that delivers events to a page (the window, the browser-mode server, a test).
class EventSink {
public:
  virtual ~EventSink() = default;
  virtual void deliver(const std::string& name, const std::string& payload_json) = 0;
};

// Fans every emitted event out to the attached transports. Emitting never fails.
class EventHub {
public:
  void attach(std::shared_ptr<EventSink> sink);
  void detach(const std::shared_ptr<EventSink>& sink);
  void emit(const std::string& name, const nlohmann::ordered_json& payload) noexcept;

private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<EventSink>> sinks_;
};

}  // namespace brimvale
