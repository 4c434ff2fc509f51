#pragma once
#include "bridge/command_table.h"
#include "bridge/executors.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace brimvale {

// How an invocation settled: a result, a command error (JSON object), or a plain-text
// rejection by the bridge (unknown command, unreadable arguments).
struct Reply {
  enum class Kind { Ok, Error, Rejected };
  Kind kind = Kind::Ok;
  nlohmann::ordered_json value;  // result, or the command-error object
  std::string text;              // rejection text

  bool ok() const { return kind == Kind::Ok; }
  // The reply as one JSON text: the value, or the rejection as a JSON string.
  std::string to_json_text() const;
};

// Transport-free command dispatch. Every invocation settles exactly once through `done`,
// which may be called on a worker thread.
class Dispatcher {
public:
  explicit Dispatcher(const CommandTable& table, std::size_t async_threads = 8);

  void invoke(const std::string& name, nlohmann::json args, std::function<void(Reply)> done);
  // Waits for the answer; for the command line and tests.
  Reply invoke_and_wait(const std::string& name, nlohmann::json args);

  // Before the program ends: later invocations are rejected at once, so nothing new starts
  // writing state or extracting files.
  void stop_accepting();
  // Waits up to `limit` until no command runs or waits to run; true when none does.
  bool wait_idle(std::chrono::milliseconds limit);

private:
  static Reply run(const CommandSpec& spec, const nlohmann::json& args);

  void finished_one();

  const CommandTable& table_;
  std::mutex idle_mutex_;
  std::condition_variable idle_;
  std::size_t pending_ = 0;
  bool accepting_ = true;
  // Declared last so that their threads stop before the table reference dangles.
  std::unique_ptr<WorkQueue> sync_worker_;
  std::unique_ptr<WorkQueue> async_pool_;
};

}  // namespace brimvale
