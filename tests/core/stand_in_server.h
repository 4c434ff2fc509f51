#pragma once
// Test support for the remote areas: the stand-in HTTPS server (tests/fixtures/services)
// and a fixture that runs commands against it with a throw-away user profile.
#include "app/app_context.h"
#include "bridge/dispatcher.h"
#include "fake_clock.h"
#include "util/events.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/types.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace brimvale::test {

// The stand-in server of this test process: started on first use (node, loopback only),
// stopped when the process ends. Its host names are the roles of config.json.
class StandInServer {
public:
  static StandInServer& shared();

  int port() const { return port_; }
  int http_port() const { return http_port_; }
  const std::string& config_file() const { return config_file_; }
  // The configuration the server wrote for the program (BRIMVALE_CONFIG).
  nlohmann::json config() const;

  // "https://<host>:<port><path>"
  std::string url(const std::string& host, const std::string& path) const;
  std::string http_url(const std::string& host, const std::string& path) const;

  // Logged requests (all, or those of one role), oldest first.
  nlohmann::json requests(const std::string& role = "") const;
  // Forgets logged requests and queued faults.
  void reset() const;
  // Queues a fault: {"match": {"role"|"host"|"method"|"path": ...}, "fault": {...}, "times": n}.
  void queue_fault(const nlohmann::json& rule) const;

  ~StandInServer();

private:
  StandInServer();
  nlohmann::json control(const std::string& method, const std::string& path, const std::string& body = "") const;

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  std::filesystem::path state_dir_;
  std::string config_file_;
  int port_ = 0;
  int http_port_ = 0;
};

// Records every event the application emits.
class RecordingSink : public EventSink {
public:
  void deliver(const std::string& name, const std::string& payload_json) override;
  std::vector<nlohmann::json> payloads(const std::string& name) const;
  // Every event name, in the order of emission.
  std::vector<std::string> names() const;

private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, nlohmann::json>> events_;
};

// A fresh application (home folders in a temp dir, configuration from the stand-in, the
// clock `clock_`) and a dispatcher for each test; the stand-in's log and faults are cleared
// first.
class StandInTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  Reply invoke(const std::string& name, nlohmann::json args);
  // The command error of a reply that must be one.
  static nlohmann::json error_of(const Reply& reply);

  StandInServer& server() { return StandInServer::shared(); }
  std::string url(const std::string& host, const std::string& path) { return server().url(host, path); }

  std::filesystem::path home_;
  FakeClock clock_;
  std::unique_ptr<AppContext> app_;
  std::shared_ptr<RecordingSink> events_;

private:
  std::unique_ptr<CommandTable> table_;
  std::unique_ptr<Dispatcher> dispatcher_;
};

}  // namespace brimvale::test
