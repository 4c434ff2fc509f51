#pragma once
// Shared fixtures of the game launch, monitor and session history tests.
#include "app/app_context.h"
#include "bridge/command_error.h"
#include "bridge/dispatcher.h"
#include "commands/command_table.h"
#include "platform/files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace brimvale::game_test {

namespace fs = std::filesystem;

inline void write_text(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << text;
}

inline std::string read_text(const fs::path& p) { return platform::read_file(p); }

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  const char* name_;
  std::optional<std::string> old_;
};

// Collects emitted events; tests wait on a condition instead of sleeping.
class EventRecorder : public EventSink {
public:
  struct Event {
    std::string name;
    nlohmann::ordered_json payload;
  };

  void deliver(const std::string& name, const std::string& payload_json) override {
    {
      std::lock_guard lock(mutex_);
      events_.push_back({name, nlohmann::ordered_json::parse(payload_json)});
    }
    cv_.notify_all();
  }
  std::vector<Event> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<Event> named(const std::string& name) {
    std::vector<Event> out;
    for (auto& e : events()) {
      if (e.name == name) out.push_back(e);
    }
    return out;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }
  // Waits (generously) until `done` holds for the recorded events.
  bool wait_until(const std::function<bool(const std::vector<Event>&)>& done,
                  std::chrono::seconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, limit, [&] { return done(events_); });
  }

private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Event> events_;
};

// A temporary home for one test: data folders, a game folder, an application context with
// its command dispatcher and an event recorder.
class GameFixture : public ::testing::Test {
protected:
  void SetUp() override {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("brimvale-game-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(root_);
    for (const char* var : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
      env_.push_back(std::make_unique<ScopedEnv>(var, (root_ / "home").string()));
    }
    ::unsetenv("BRIMVALE_CONFIG");
    game_ = root_ / "Games" / "WoW";
    fs::create_directories(game_ / "Data");
    fs::create_directories(game_ / "WTF");
    exe_ = game_ / "Wow.exe";
    write_text(exe_, "MZ");
    app_ = std::make_unique<AppContext>(BuildConfig::load());
    recorder_ = std::make_shared<EventRecorder>();
    app_->events.attach(recorder_);
    table_ = std::make_unique<CommandTable>(build_command_table(*app_));
    dispatcher_ = std::make_unique<Dispatcher>(*table_);
  }

  void TearDown() override {
    dispatcher_.reset();
    table_.reset();
    app_.reset();
    env_.clear();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  Reply call(const std::string& name, nlohmann::json args) { return dispatcher_->invoke_and_wait(name, std::move(args)); }

  // Asserts a command error and returns its object.
  static void expect_error(const Reply& r, const std::string& code, const std::string& message = "") {
    ASSERT_EQ(r.kind, Reply::Kind::Error) << r.to_json_text();
    EXPECT_EQ(r.value["code"], code) << r.to_json_text();
    if (!message.empty()) {
      EXPECT_EQ(r.value["message"], message);
    }
  }

  // A WINE stand-in script; `body` is the shell text after the interpreter line.
  fs::path wine_script(const std::string& body) {
    const fs::path script = root_ / "bin" / "fake-wine";
    write_text(script, "#!/bin/sh\n" + body);
    fs::permissions(script, fs::perms::owner_all, fs::perm_options::add);
    return script;
  }

  fs::path root_, game_, exe_;
  std::vector<std::unique_ptr<ScopedEnv>> env_;
  std::unique_ptr<AppContext> app_;
  std::shared_ptr<EventRecorder> recorder_;
  std::unique_ptr<CommandTable> table_;
  std::unique_ptr<Dispatcher> dispatcher_;
};

}  // namespace brimvale::game_test
