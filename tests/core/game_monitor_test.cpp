/*
 * Drives GameMonitor through a hand-made world instead of real processes. FakeWorld supplies the
 * snapshot, kill and launch functions that the fixture installs with set_environment, and the
 * app's clock moves only when a test advances it. Tests mostly call poll themselves instead of
 * leaving it to a monitoring task, so the events each poll emits can be read back in order through
 * event_log. Commands go through call as the app receives them. The relaunch after restart_exe
 * runs on another thread, so its launch is waited for. load_sessions reads back what each session
 * end stored.
 */
#include "game/game_monitor.h"
#include "game/session_history.h"
#include "game_test_support.h"

namespace brimvale::game_test {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using platform::ProcessInfo;

// A hand-driven world for the monitor: the app's clock, which moves only when told, a
// process list the test edits, and kills and launches that are only recorded.
class FakeWorld {
public:
  // Fixes the wall time at which every test starts, so the start and end times in expected strings
  // are constant; for example, a 740-second session ends 12:20 after this start.
  explicit FakeWorld(test::FakeClock& clock) : clock_(clock) {
    clock_.set_wall_time(sys_days{year{2026} / January / 31} + 18h);
  }
  MonitorEnvironment env() {
    // The three functions share one mutex because the monitor may call them from its own threads
    // while the test edits the process list.
    MonitorEnvironment e;
    e.snapshot = [this] {
      std::lock_guard l(m_);
      return procs_;
    };
    // A kill records the pid and drops it from the list, so the next snapshot no longer shows that
    // client, as after a real kill; it never reports an error.
    e.kill = [this](std::uint32_t pid) {
      std::lock_guard l(m_);
      kills_.push_back(pid);
      std::erase_if(procs_, [&](const ProcessInfo& p) { return p.pid == pid; });
      return std::error_code();
    };
    // The count rises before any configured error is thrown, so wait_launches also sees a failed
    // launch.
    e.launch = [this](const fs::path&) {
      std::lock_guard l(m_);
      ++launches_;
      if (launch_error_) throw *launch_error_;
    };
    return e;
  }
  void advance(seconds s) { clock_.advance(s); }
  void run_client(const fs::path& exe, std::uint32_t pid) {
    std::lock_guard l(m_);
    // The entry is built only from the executable's path, and the monitor counts it as that client
    // running.
    procs_.push_back(
        {pid, exe.string(), exe.filename().string(), {exe.string()}, exe.parent_path().string(), std::nullopt});
  }
  void end_clients() {
    std::lock_guard l(m_);
    procs_.clear();
  }
  std::vector<std::uint32_t> kills() {
    std::lock_guard l(m_);
    return kills_;
  }
  int launches() {
    std::lock_guard l(m_);
    return launches_;
  }
  // Passing nullopt makes later launches succeed again.
  void fail_launches(std::optional<CommandError> error) {
    std::lock_guard l(m_);
    launch_error_ = std::move(error);
  }
  // Waits for a launch that runs on the monitor's relaunch thread.
  bool wait_launches(int n) {
    // Checks up to 2000 times, 5 ms apart, which is about ten seconds, then reports whether n
    // launches were reached.
    for (int i = 0; i < 2000 && launches() < n; ++i) std::this_thread::sleep_for(5ms);
    return launches() >= n;
  }

private:
  test::FakeClock& clock_;
  std::mutex m_;
  std::vector<ProcessInfo> procs_;
  std::vector<std::uint32_t> kills_;
  int launches_ = 0;
  std::optional<CommandError> launch_error_;
};

class GameMonitorTest : public GameFixture {
protected:
  void SetUp() override {
    GameFixture::SetUp();
    // Swapped in before any test step, so no real process is listed, killed or launched.
    app_->game_monitor.set_environment(world_.env());
    key_ = exe_.string();
  }
  GameMonitor& monitor() { return app_->game_monitor; }
  // One check, run synchronously on the test's thread.
  void poll() { monitor().poll(key_); }
  // Starts watching through the command so the server id is set, then stops the task so
  // the test drives each poll itself.
  void watch_as(const std::string& server_id) {
    // An hour-long interval means the task's first poll is the only one it makes before it is
    // stopped.
    ASSERT_TRUE(
        call("start_process_monitoring", {{"exePath", key_}, {"serverId", server_id}, {"intervalMs", 3600000u}}).ok());
    // The first status is waited for, so it cannot arrive later and land in a test's own log.
    ASSERT_TRUE(recorder_->wait_until([](const auto& ev) { return !ev.empty(); }));
    // Nothing runs yet, so stopping ends the watch at once. Later statuses still carry the server
    // id set here, as status_json's default shows.
    ASSERT_TRUE(call("stop_process_monitoring", {{"exePath", key_}}).ok());
    EXPECT_FALSE(monitor().is_monitoring(key_));
    recorder_->clear();
  }
  std::vector<std::string> event_log() {
    std::vector<std::string> out;
    for (const auto& e : recorder_->events()) {
      // Statuses become "running" or "stopped" and other events keep their names, so a whole log
      // compares as a list of words.
      out.push_back(e.name == "process-status-update" ? (e.payload["running"] ? "running" : "stopped") : e.name);
    }
    return out;
  }
  std::string status_json(bool running, const char* server = "\"srv-1\"") {
    // The path is escaped as JSON text because a key may hold characters that need escaping;
    // server is inserted verbatim, so callers pass it already quoted.
    return "{\"exePath\":" + nlohmann::json(key_).dump() + ",\"serverId\":" + server +
           ",\"running\":" + (running ? "true" : "false") + "}";
  }

  FakeWorld world_{clock_};
  std::string key_;
};

TEST(MonitorInterval, DefaultsToFiveSecondsAndNeverPollsFasterThanOnce) {
  // An unset interval gives 5000 ms. Anything below 1000, including 0, is raised to 1000 ms, and
  // UINT64_MAX maps to milliseconds::max().
  const std::pair<std::optional<std::uint64_t>, milliseconds> cases[] = {
      {std::nullopt, 5000ms},           {0, 1000ms}, {200, 1000ms}, {999, 1000ms}, {1000, 1000ms}, {3000, 3000ms},
      {UINT64_MAX, milliseconds::max()}};
  for (const auto& [given, expected] : cases) {
    EXPECT_EQ(GameMonitor::effective_interval(given), expected) << (given ? std::to_string(*given) : "none");
  }
}

TEST_F(GameMonitorTest, RecordsSessionsOfFiveMinutesOrMoreAndAlwaysRestoresConfig) {
  watch_as("srv-1");
  ASSERT_TRUE(call("update_session_realmlist", {{"exePath", key_}, {"realmlist", "logon.example.org"}}).ok());
  struct Case {
    seconds played;
    std::optional<double> recorded;
  } cases[] = {{740s, 12.33}, {299s, std::nullopt}, {450s, 7.5}, {300s, 5.0}};
  std::size_t stored = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.played.count());
    recorder_->clear();
    // The game's edit and the launch's backup are laid down before each run. After the end, the
    // backup must be restored and removed, even when the session is too short to record.
    write_text(game_ / "WTF" / "Config.wtf", "SET portal \"changed by the game\"");
    write_text(game_ / "WTF" / "Config.wtf.backup", "SET portal \"as launched\"");
    world_.run_client(exe_, 4242);
    poll();
    // Two polls while running give two "running" statuses. After the end, session-ended comes only
    // once, before the first "stopped".
    poll();
    world_.advance(c.played);
    world_.end_clients();
    poll();
    poll();

    EXPECT_EQ(read_text(game_ / "WTF" / "Config.wtf"), "SET portal \"as launched\"");
    EXPECT_FALSE(fs::exists(game_ / "WTF" / "Config.wtf.backup"));
    const auto history = load_sessions(exe_);
    if (!c.recorded) {
      EXPECT_EQ(event_log(), (std::vector<std::string>{"running", "running", "stopped", "stopped"}));
      EXPECT_EQ(history.size(), stored);
      continue;
    }
    EXPECT_EQ(event_log(), (std::vector<std::string>{"running", "running", "session-ended", "stopped", "stopped"}));
    // stored counts only recorded cases, so the 299-second case leaves it unchanged.
    ASSERT_EQ(history.size(), ++stored);
    EXPECT_EQ(history.back().duration_minutes, *c.recorded);
    const auto ended = recorder_->named("session-ended");
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].payload.dump(),
              "{\"exePath\":" + nlohmann::json(key_).dump() +
                  ",\"serverId\":\"srv-1\",\"session\":" + session_to_json(history.back()).dump() + "}");
    EXPECT_EQ(recorder_->events().back().payload.dump(), status_json(false));
  }
  const auto first = load_sessions(exe_).front();
  EXPECT_EQ(first.start_time, "2026-01-31T18:00:00.000Z");
  EXPECT_EQ(first.end_time, "2026-01-31T18:12:20.000Z");
  EXPECT_EQ(first.realmlist, "logon.example.org");
}

TEST_F(GameMonitorTest, ARestartKeepsOneSessionAcrossBothRuns) {
  // Whether or not a poll falls into the short gap between the kill and the relaunch.
  for (const bool poll_in_gap : {true, false}) {
    SCOPED_TRACE(poll_in_gap ? "poll in the gap" : "no poll in the gap");
    recorder_->clear();
    world_.run_client(exe_, 100);
    poll();
    // 240 s per run plus the 1-second wait before the relaunch makes 481 s, which is 8.02 minutes.
    // Each run alone is under five minutes, so only the joined session gets recorded.
    world_.advance(240s);
    const int launches_before = world_.launches();
    // Clearing the sleeps leaves only this restart's wait to be checked.
    clock_.clear_sleeps();

    const Reply r = call("restart_exe", {{"exePath", key_}});
    ASSERT_TRUE(r.ok()) << r.to_json_text();
    EXPECT_EQ(r.to_json_text(), "{\"success\":true,\"message\":\"Restarted. Killed 1 processes.\"}");
    EXPECT_EQ(world_.kills().back(), 100u);
    // With the client killed and no relaunch yet, this poll sees nothing running. The expected log
    // shows it still emits nothing and does not end the session.
    if (poll_in_gap) poll();
    // The relaunch waits its second on the fake clock and then launches on another thread.
    ASSERT_TRUE(world_.wait_launches(launches_before + 1));
    EXPECT_EQ(clock_.sleeps_ms(), std::vector<long long>{1000}) << "the relaunch comes a second after the kill";
    world_.run_client(exe_, 101);
    poll();
    world_.advance(240s);
    poll();
    world_.end_clients();
    poll();

    // Trace: the first run's poll, then the second run's two polls, make three "running" statuses.
    // The final poll sends session-ended and then "stopped".
    EXPECT_EQ(event_log(), (std::vector<std::string>{"running", "running", "running", "session-ended", "stopped"}))
        << "a poll in the gap sends nothing";
    const auto ended = recorder_->named("session-ended");
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].payload["session"]["durationMinutes"], 8.02) << "both runs and the second between them";
  }
  // Each pass of the loop records one session.
  EXPECT_EQ(load_sessions(exe_).size(), 2u);
}

TEST_F(GameMonitorTest, RestartWithNothingRunningLaunchesAndLaterEndsNormally) {
  const Reply r = call("restart_exe", {{"exePath", key_}});
  ASSERT_TRUE(r.ok()) << r.to_json_text();
  // With nothing to kill, restart only launches and reports that.
  EXPECT_EQ(r.to_json_text(), "{\"success\":true,\"message\":\"Launched new instance.\"}");
  EXPECT_EQ(world_.launches(), 1);
  EXPECT_TRUE(world_.kills().empty());

  world_.run_client(exe_, 7);
  poll();
  world_.advance(360s);
  world_.end_clients();
  poll();
  EXPECT_EQ(event_log(), (std::vector<std::string>{"running", "session-ended", "stopped"}));

  // A failing launch is returned as the command's own error code and message. The next run still
  // records its session normally.
  world_.fail_launches(CommandError("LAUNCH_FAILED", "boom"));
  expect_error(call("restart_exe", {{"exePath", key_}}), "LAUNCH_FAILED", "boom");
  world_.fail_launches(std::nullopt);
  recorder_->clear();
  world_.run_client(exe_, 8);
  poll();
  world_.advance(360s);
  world_.end_clients();
  poll();
  EXPECT_EQ(event_log(), (std::vector<std::string>{"running", "session-ended", "stopped"}));
}

TEST_F(GameMonitorTest, AFailedRelaunchEndsTheSessionAtTheNextPoll) {
  world_.run_client(exe_, 100);
  poll();
  world_.advance(400s);
  world_.fail_launches(CommandError("NOT_FOUND", "Executable file not found."));
  ::testing::internal::CaptureStderr();
  // The reply is a success because the relaunch happens later on its own thread. Its failure shows
  // up only on stderr.
  ASSERT_TRUE(call("restart_exe", {{"exePath", key_}}).ok());
  // The client is down while the restart is still in progress, and this poll must not end the
  // session.
  poll();  // the client is down, the restart still in progress
  ASSERT_TRUE(world_.wait_launches(1));
  // Polls until session-ended appears, up to 200 tries 5 ms apart.
  for (int i = 0; i < 200 && recorder_->named("session-ended").empty(); ++i) {
    poll();
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[Brimvale] Failed to relaunch after restart: Executable file not found.\n");
  ASSERT_EQ(recorder_->named("session-ended").size(), 1u);
  EXPECT_EQ(load_sessions(exe_).size(), 1u);
}

TEST_F(GameMonitorTest, CommandsCheckTheirPaths) {
  write_text(root_ / "elsewhere" / "Wow.exe", "MZ");
  const std::string outside = (root_ / "elsewhere" / "Wow.exe").string();
  for (const char* command : {"start_process_monitoring", "update_session_realmlist", "restart_exe"}) {
    SCOPED_TRACE(command);
    // Each command refuses a path outside an installation and a relative path, and nothing is
    // watched, launched or killed as a result.
    expect_error(call(command, {{"exePath", outside}}), "INVALID_PATH",
                 "Path is not inside a World of Warcraft installation.");
    expect_error(call(command, {{"exePath", "WoW/Wow.exe"}}), "INVALID_PATH", "Path must be an absolute path.");
  }
  EXPECT_FALSE(monitor().is_monitoring(outside));
  EXPECT_TRUE(world_.launches() == 0 && world_.kills().empty());
  // Stopping a path that was never watched is not an error; the reply is null.
  EXPECT_EQ(call("stop_process_monitoring", {{"exePath", "never watched"}}).to_json_text(), "null");
  // A negative interval is refused as Rejected, not as a command error.
  EXPECT_EQ(call("start_process_monitoring", {{"exePath", key_}, {"intervalMs", -5}}).kind, Reply::Kind::Rejected);

  // A path that is no usable path counts as a client that is not running.
  world_.run_client(exe_, 9);
  // Even with a client running, a relative path emits a single "stopped" status with a null server
  // id.
  monitor().poll("WoW/Wow.exe");
  ASSERT_EQ(recorder_->events().size(), 1u);
  EXPECT_EQ(recorder_->events()[0].payload.dump(), "{\"exePath\":\"WoW/Wow.exe\",\"serverId\":null,\"running\":false}");
}

TEST_F(GameMonitorTest, ASecondStartReplacesTheTaskAndContextsShutDownWithTasksRunning) {
  world_.run_client(exe_, 5);
  ASSERT_TRUE(call("start_process_monitoring", {{"exePath", key_}, {"serverId", "a"}, {"intervalMs", 1000u}}).ok());
  // The second start gives no interval, so it uses the default. It replaces the first watch, which
  // is why events with serverId "b" are waited for.
  ASSERT_TRUE(call("start_process_monitoring", {{"exePath", key_}, {"serverId", "b"}}).ok());
  ASSERT_TRUE(recorder_->wait_until([](const auto& ev) {
    return std::any_of(ev.begin(), ev.end(), [](const auto& e) { return e.payload["serverId"] == "b"; });
  }));
  EXPECT_TRUE(monitor().is_monitoring(key_));
  // The first watch ends instead of polling on beside the second.
  bool one_left = false;
  // The replaced task ends on its own thread, so this waits up to about ten seconds for the count
  // to reach one.
  for (int i = 0; i < 2000 && !(one_left = monitor().running_tasks() == 1); ++i) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(one_left) << monitor().running_tasks() << " tasks still run";
  // The fixture's tear-down destroys the context with this task still polling.
}

TEST_F(GameMonitorTest, AnEndWhileNotWatchedIsRecordedByTheNextWatch) {
  watch_as("srv-1");
  world_.run_client(exe_, 11);
  poll();
  world_.advance(600s);
  // Neither the test nor a task polls while the client ends here.
  world_.end_clients();  // ends while nobody polls
  ASSERT_TRUE(
      call("start_process_monitoring", {{"exePath", key_}, {"serverId", "srv-2"}, {"intervalMs", 3600000u}}).ok());
  // The new watch's first poll finds the client gone, and the session it ends carries the new
  // server id.
  ASSERT_TRUE(recorder_->wait_until([](const auto& ev) { return ev.size() >= 3; }));
  EXPECT_EQ(event_log(), (std::vector<std::string>{"running", "session-ended", "stopped"}));
  EXPECT_EQ(recorder_->named("session-ended")[0].payload["serverId"], "srv-2");
  // 600 s gives 10.0 minutes.
  EXPECT_EQ(load_sessions(exe_).at(0).duration_minutes, 10.0);
}

TEST_F(GameMonitorTest, LeavingThePageKeepsTheWatchUntilTheClientIsGone) {
  // The watch's own first poll runs on its thread; it is waited for so that its status
  // cannot land in the log of a later step.
  const auto start = [&] {
    recorder_->clear();
    ASSERT_TRUE(
        call("start_process_monitoring", {{"exePath", key_}, {"serverId", "srv-1"}, {"intervalMs", 3600000u}}).ok());
    ASSERT_TRUE(recorder_->wait_until([](const auto& ev) { return !ev.empty(); }));
    recorder_->clear();
  };
  struct Case {
    const char* label;
    bool running;   // seen running by a poll before the page is left
    bool launched;  // launched through the program, not yet seen
  } cases[] = {{"a running client", true, false}, {"a client just launched", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    start();
    if (c.running) world_.run_client(exe_, 21);
    poll();
    // note_launch marks a launch that no poll has seen yet.
    if (c.launched) monitor().note_launch(key_);
    ASSERT_TRUE(call("stop_process_monitoring", {{"exePath", key_}}).ok());
    // Leaving the page keeps the watch while a client runs or was just launched.
    EXPECT_TRUE(monitor().is_monitoring(key_)) << "the watch went with the page";
    if (c.launched) {
      world_.run_client(exe_, 22);
      poll();
    }
    world_.advance(600s);
    world_.end_clients();
    recorder_->clear();
    // The first poll after the client is gone records the session and ends the watch.
    poll();
    EXPECT_FALSE(monitor().is_monitoring(key_)) << "the watch outlived its client";
    EXPECT_EQ(event_log(), (std::vector<std::string>{"session-ended", "stopped"}));
  }
  // Nothing running: leaving ends the watch at once; a launch that never shows up keeps it
  // only for the grace time.
  start();
  ASSERT_TRUE(call("stop_process_monitoring", {{"exePath", key_}}).ok());
  EXPECT_FALSE(monitor().is_monitoring(key_));
  start();
  monitor().note_launch(key_);
  ASSERT_TRUE(call("stop_process_monitoring", {{"exePath", key_}}).ok());
  EXPECT_TRUE(monitor().is_monitoring(key_));
  // duration_cast to seconds truncates, so the extra second makes sure the grace time has surely
  // passed.
  world_.advance(duration_cast<seconds>(GameMonitor::kLaunchGrace) + 1s);
  poll();
  EXPECT_FALSE(monitor().is_monitoring(key_));
}

TEST_F(GameMonitorTest, AHugeIntervalWaitsInsteadOfSpinning) {
  ASSERT_TRUE(call("start_process_monitoring", {{"exePath", key_}, {"intervalMs", UINT64_MAX}}).ok());
  ASSERT_TRUE(recorder_->wait_until([](const auto& ev) { return !ev.empty(); }));
  // A huge interval must make the task wait instead of polling again, so no second status may
  // appear within 100 ms.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(recorder_->events().size(), 1u);
}

}  // namespace
}  // namespace brimvale::game_test
