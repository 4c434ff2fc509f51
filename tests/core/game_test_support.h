#pragma once
// Shared fixtures of the game launch, monitor and session history tests.
#include "errors/command_error.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brimvale::game_test {

namespace fs = std::filesystem;

using test::read_text;
using test::write_text;

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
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

// A fresh application (see AppFixture) with a game folder holding Data, WTF and Wow.exe, and
// an event recorder attached.
class GameFixture : public test::AppFixture {
protected:
  void SetUp() override {
    AppFixture::SetUp();
    // Apart from the home folder, whose XDG "data" folder would pass for a game's Data.
    root_dir_ = std::make_unique<test::TempDir>();
    root_ = root_dir_->path();
    game_ = root_ / "Games" / "WoW";
    fs::create_directories(game_ / "Data");
    fs::create_directories(game_ / "WTF");
    exe_ = game_ / "Wow.exe";
    write_text(exe_, "MZ");
    recorder_ = std::make_shared<EventRecorder>();
    app_->events.attach(recorder_);
  }

  // Asserts a command error with this code (and message, when given).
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

  void TearDown() override {
    AppFixture::TearDown();
    root_dir_.reset();
  }

  std::unique_ptr<test::TempDir> root_dir_;
  fs::path root_, game_, exe_;
  std::shared_ptr<EventRecorder> recorder_;
};

}  // namespace brimvale::game_test
