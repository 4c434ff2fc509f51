// The monitor against real processes: a client started through a Wine stand-in, found in
// /proc, restarted, killed. Only the clock is a fake, so five minutes pass at once.
#include "game/client_process_finder.h"
#include "game/game_monitor.h"
#include "game_test_support.h"

namespace brimvale::game_test {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// The app's clock stands still until advanced, so the recorded length does not depend on
// how fast this machine runs the test.
class MonitorEndToEnd : public GameFixture {
protected:
  void SetUp() override {
    GameFixture::SetUp();
    clock_.set_wall_time(sys_days{year{2026} / March / 1});
  }
  void TearDown() override {
    for (auto pid : client_pids()) platform::kill_process(pid);
    GameFixture::TearDown();
  }
  std::vector<std::uint32_t> client_pids() {
    return find_client_processes(platform::snapshot_processes(), exe_.string());
  }
  // Waits (generously) for the client's process set to satisfy `done`.
  std::vector<std::uint32_t> wait_pids(const std::function<bool(const std::vector<std::uint32_t>&)>& done) {
    for (int i = 0; i < 400; ++i) {
      auto pids = client_pids();
      if (done(pids)) return pids;
      std::this_thread::sleep_for(25ms);
    }
    return client_pids();
  }
  static auto has_status_after(std::size_t index, bool running) {
    return [index, running](const std::vector<EventRecorder::Event>& ev) {
      for (std::size_t i = index; i < ev.size(); ++i) {
        if (ev[i].name == "process-status-update" && ev[i].payload["running"] == running) return true;
      }
      return false;
    };
  }
};

TEST_F(MonitorEndToEnd, WatchesARealClientThroughRestartAndExit) {
  ScopedEnv wine("WINE", wine_script("exec '" BRIMVALE_FAKE_WINE "' \"$@\"\n").string());
  write_text(game_ / "WTF" / "Config.wtf", "SET portal \"logon.example.org\"");
  const std::string key = exe_.string();

  ASSERT_TRUE(
      call("launch_exe",
           {{"exePath", key},
            {"serverData", {{"s_dir", game_.string()}, {"s_version", "wotlk"}, {"s_realmlist", "logon.example.org"}}}})
          .ok());
  ASSERT_TRUE(call("update_session_realmlist", {{"exePath", key}, {"realmlist", "logon.example.org"}}).ok());
  ASSERT_TRUE(
      call("start_process_monitoring", {{"exePath", key}, {"serverId", "srv-e2e"}, {"intervalMs", 1000u}}).ok());
  ASSERT_TRUE(recorder_->wait_until(has_status_after(0, true)));

  // Wait until the Wine stand-in has replaced the starting shell: while a process is in the
  // middle of exec its command line reads empty and no finder can recognise it.
  const auto is_client_program = [](std::uint32_t pid) {
    std::error_code ec;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) == fs::path(BRIMVALE_FAKE_WINE);
  };
  const auto first = wait_pids([&](const auto& p) { return p.size() == 1 && is_client_program(p[0]); });
  ASSERT_EQ(first.size(), 1u);
  const Reply restarted = call("restart_exe", {{"exePath", key}});
  ASSERT_TRUE(restarted.ok()) << restarted.to_json_text();
  EXPECT_EQ(restarted.value["message"], "Restarted. Killed 1 processes.");
  const auto second =
      wait_pids([&](const auto& p) { return p.size() == 1 && p[0] != first[0] && is_client_program(p[0]); });
  ASSERT_TRUE(second.size() == 1 && second[0] != first[0]) << "the client came back";
  EXPECT_EQ(clock_.sleeps_ms(), std::vector<long long>{1000}) << "the relaunch waited its second on the clock";
  ASSERT_TRUE(recorder_->wait_until(has_status_after(recorder_->events().size(), true)));

  // The game rewrites its configuration while it runs; the launch's backup wins afterwards.
  // The session counts the second of the relaunch too.
  write_text(game_ / "WTF" / "Config.wtf", "SET portal \"somewhere else\"");
  clock_.advance(360s);
  ASSERT_FALSE(platform::kill_process(second[0]));
  ASSERT_TRUE(recorder_->wait_until([](const auto& ev) {
    for (std::size_t i = 0; i < ev.size(); ++i) {
      if (ev[i].name == "session-ended") return has_status_after(i, false)(ev);
    }
    return false;
  }));
  ASSERT_TRUE(call("stop_process_monitoring", {{"exePath", key}}).ok());

  const auto ended = recorder_->named("session-ended");
  ASSERT_EQ(ended.size(), 1u) << "the restart did not end the session";
  EXPECT_EQ(ended[0].payload["exePath"], key);
  EXPECT_EQ(ended[0].payload["serverId"], "srv-e2e");
  const auto& session = ended[0].payload["session"];
  EXPECT_EQ(session.dump(),
            "{\"startTime\":\"2026-03-01T00:00:00.000Z\",\"endTime\":\"2026-03-01T00:06:01.000Z\","
            "\"durationMinutes\":6.02,\"realmlist\":\"logon.example.org\"}");
  EXPECT_EQ(session["realmlist"], "logon.example.org");

  const Reply history = call("load_sessions", {{"exePath", key}});
  ASSERT_TRUE(history.ok());
  ASSERT_EQ(history.value.size(), 1u);
  EXPECT_EQ(history.value[0].dump(), session.dump());
  EXPECT_EQ(read_text(game_ / "WTF" / "Config.wtf"), "SET portal \"logon.example.org\"");
  EXPECT_FALSE(fs::exists(game_ / "WTF" / "Config.wtf.backup"));
  EXPECT_TRUE(client_pids().empty());
}

}  // namespace
}  // namespace brimvale::game_test
