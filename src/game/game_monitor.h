#pragma once
#include "platform/processes.h"
#include "util/events.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace brimvale {

class Clock;

// The processes the monitor sees and acts on. The defaults are the real system; tests
// replace them to run the state machine against a process list they edit.
struct MonitorEnvironment {
  std::function<std::vector<platform::ProcessInfo>()> snapshot;
  std::function<std::error_code(std::uint32_t)> kill;
  std::function<void(const std::filesystem::path&)> launch;  // starts the client; throws CommandError

  static MonitorEnvironment system();
};

// Watches running game clients, one polling task per executable; records play sessions of
// five minutes or more and tells the page whether each client runs. The executable path is
// the key exactly as the page passed it. Session times and the pause before a relaunch come
// from `clock`.
class GameMonitor {
public:
  static constexpr std::chrono::milliseconds kRelaunchDelay{1000};
  // How long a launched client may take to show up in the process list before a watch that
  // the page has let go ends anyway.
  static constexpr std::chrono::minutes kLaunchGrace{2};

  GameMonitor(EventHub& events, Clock& clock, MonitorEnvironment env = MonitorEnvironment::system());
  ~GameMonitor();  // stops every task and waits for its thread
  GameMonitor(const GameMonitor&) = delete;
  GameMonitor& operator=(const GameMonitor&) = delete;

  // Replaces the environment; meant to be called before the first command.
  void set_environment(MonitorEnvironment env);

  // Polling interval: 5000 ms when not given, never below 1000 ms.
  static std::chrono::milliseconds effective_interval(std::optional<std::uint64_t> interval_ms);

  // Throws CommandError INVALID_PATH for a path outside any game installation.
  void start(const std::string& exe_path, std::optional<std::string> server_id,
             std::optional<std::uint64_t> interval_ms);
  // Leaving the page: ends the watch at once only when no client runs and none was just
  // launched; otherwise the watch goes on until that client exits (its session is recorded)
  // and then ends by itself.
  void stop(const std::string& exe_path);
  // A client was started for this executable: a watch that the page lets go waits for it.
  void note_launch(const std::string& exe_path);
  void update_realmlist(const std::string& exe_path, std::optional<std::string> realmlist);
  // Kills the running client and starts it again a second later, keeping the play session;
  // starts it at once when it is not running. Returns the message for the page.
  std::string restart(const std::string& exe_path);

  // One poll of a monitor task: looks for the client, moves its state and emits events.
  void poll(const std::string& exe_path);
  bool is_monitoring(const std::string& exe_path) const;
  // Polling and relaunch tasks whose thread has not ended yet.
  std::size_t running_tasks() const;

private:
  struct StopFlag;
  struct TrackedClient {
    std::string realmlist;
    std::optional<std::string> server_id;
    std::optional<std::chrono::steady_clock::time_point> start;
    bool running = false;
  };
  struct Task {
    std::shared_ptr<StopFlag> flag;
    std::shared_ptr<bool> finished;  // written by the task under tasks_mutex_
    std::thread thread;
  };

  std::shared_ptr<const MonitorEnvironment> environment() const;
  void run_task(const std::string& exe_path, const std::shared_ptr<StopFlag>& flag, std::chrono::milliseconds interval);
  void mark_relaunched(const std::string& exe_path);
  void relaunch_later(const std::string& exe_path, const std::filesystem::path& exe);
  void spawn_task(std::shared_ptr<StopFlag> flag, std::function<void()> body);
  void end_session(const std::string& exe_path, const std::optional<std::filesystem::path>& exe,
                   const std::optional<std::string>& server_id,
                   std::optional<std::chrono::steady_clock::time_point> start, const std::string& realmlist);
  // Under mutex_: ends a watch the page has let go once its client is gone.
  void release_if_idle(const std::string& exe_path);
  bool client_busy(const std::string& exe_path);  // under mutex_
  void emit_status(const std::string& exe_path, const std::optional<std::string>& server_id, bool running);

  EventHub& events_;
  Clock& clock_;

  mutable std::mutex env_mutex_;
  std::shared_ptr<const MonitorEnvironment> env_;

  // The registry: guarded by mutex_, never held across snapshots, file work or events.
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<StopFlag>> active_;
  std::map<std::string, TrackedClient> clients_;
  std::map<std::string, bool> restarting_;                                 // value: the relaunch has been started
  std::map<std::string, std::chrono::steady_clock::time_point> launched_;  // not yet seen running
  std::set<std::string> released_;  // watches the page let go while their client ran

  mutable std::mutex tasks_mutex_;
  std::vector<Task> tasks_;
  std::shared_ptr<StopFlag> shutdown_;
};

}  // namespace brimvale
