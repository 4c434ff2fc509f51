#include "game/game_monitor.h"

#include "errors/command_error.h"
#include "game/client_process_finder.h"
#include "game/game_exe_paths.h"
#include "game/game_launch.h"
#include "game/session_history.h"
#include "util/clock.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <iostream>
#include <stop_token>

namespace brimvale {

namespace fs = std::filesystem;
using namespace std::chrono;

// Shared between the registry and one task: setting it ends the task at its next poll and
// cuts its wait short.
struct GameMonitor::StopFlag {
  std::mutex mutex;
  std::condition_variable cv;
  bool stopped = false;
  std::stop_source source;  // the same signal, for waits made through the clock

  void set() {
    {
      std::lock_guard lock(mutex);
      stopped = true;
    }
    cv.notify_all();
    source.request_stop();
  }
  bool is_set() {
    std::lock_guard lock(mutex);
    return stopped;
  }
  // True when the flag was set before the time ran out. Polls are paced in real time rather
  // than through the clock: a clock that only pretends to wait would turn a watch into a
  // busy loop.
  bool wait_for(milliseconds duration) {
    // In steps of a day: the clock arithmetic of one huge wait would overflow and return
    // at once, turning a very long interval into a busy loop.
    constexpr milliseconds kStep = hours(24);
    std::unique_lock lock(mutex);
    while (duration > milliseconds::zero()) {
      const milliseconds step = std::min(duration, kStep);
      if (cv.wait_for(lock, step, [this] { return stopped; })) return true;
      duration -= step;
    }
    return stopped;
  }
};

MonitorEnvironment MonitorEnvironment::system() {
  MonitorEnvironment env;
  env.snapshot = [] { return platform::snapshot_processes(); };
  env.kill = [](std::uint32_t pid) { return platform::kill_process(pid); };
  env.launch = [](const fs::path& exe) { start_client(exe); };
  return env;
}

GameMonitor::GameMonitor(EventHub& events, Clock& clock, MonitorEnvironment env)
    : events_(events),
      clock_(clock),
      env_(std::make_shared<const MonitorEnvironment>(std::move(env))),
      shutdown_(std::make_shared<StopFlag>()) {}

GameMonitor::~GameMonitor() {
  {
    std::lock_guard lock(mutex_);
    for (auto& [path, flag] : active_) flag->set();
    active_.clear();
  }
  shutdown_->set();
  std::vector<Task> tasks;
  {
    std::lock_guard lock(tasks_mutex_);
    tasks.swap(tasks_);
  }
  for (auto& task : tasks) {
    task.flag->set();
    if (task.thread.joinable()) task.thread.join();
  }
}

void GameMonitor::set_environment(MonitorEnvironment env) {
  std::lock_guard lock(env_mutex_);
  env_ = std::make_shared<const MonitorEnvironment>(std::move(env));
}

std::shared_ptr<const MonitorEnvironment> GameMonitor::environment() const {
  std::lock_guard lock(env_mutex_);
  return env_;
}

milliseconds GameMonitor::effective_interval(std::optional<std::uint64_t> interval_ms) {
  // A full process snapshot per poll: at least a second between them bounds that cost.
  if (!interval_ms) return milliseconds(5000);
  constexpr std::uint64_t kMaxMs = std::uint64_t(milliseconds::max().count());
  return milliseconds(static_cast<milliseconds::rep>(std::clamp<std::uint64_t>(*interval_ms, 1000, kMaxMs)));
}

void GameMonitor::spawn_task(std::shared_ptr<StopFlag> flag, std::function<void()> body) {
  std::lock_guard lock(tasks_mutex_);
  // Collect the threads of tasks that have ended, so a long session does not pile them up.
  for (auto it = tasks_.begin(); it != tasks_.end();) {
    if (*it->finished) {
      it->thread.join();
      it = tasks_.erase(it);
    } else {
      ++it;
    }
  }
  auto finished = std::make_shared<bool>(false);
  Task task{std::move(flag), finished, {}};
  task.thread = std::thread([this, finished, body = std::move(body)] {
    try {
      body();
    } catch (...) {
    }
    std::lock_guard done_lock(tasks_mutex_);
    *finished = true;
  });
  tasks_.push_back(std::move(task));
}

void GameMonitor::start(const std::string& exe_path, std::optional<std::string> server_id,
                        std::optional<std::uint64_t> interval_ms) {
  game_exe_paths::checked_game_path(exe_path);
  const milliseconds interval = effective_interval(interval_ms);
  auto flag = std::make_shared<StopFlag>();
  {
    std::lock_guard lock(mutex_);
    auto& slot = active_[exe_path];
    if (slot) slot->set();  // the older task for this path ends at its next poll
    slot = flag;
    released_.erase(exe_path);
    clients_[exe_path].server_id = std::move(server_id);
  }
  spawn_task(flag, [this, exe_path, flag, interval] { run_task(exe_path, flag, interval); });
}

void GameMonitor::stop(const std::string& exe_path) {
  std::lock_guard lock(mutex_);
  if (!active_.count(exe_path)) return;
  // A session must not be lost because the page was left: the watch stays with its client.
  released_.insert(exe_path);
  release_if_idle(exe_path);
}

void GameMonitor::note_launch(const std::string& exe_path) {
  std::lock_guard lock(mutex_);
  launched_[exe_path] = clock_.now();
}

bool GameMonitor::client_busy(const std::string& exe_path) {
  if (auto it = clients_.find(exe_path); it != clients_.end() && (it->second.running || it->second.start)) return true;
  if (auto it = launched_.find(exe_path); it != launched_.end()) {
    if (clock_.now() - it->second < kLaunchGrace) return true;
    launched_.erase(it);
  }
  return false;
}

void GameMonitor::release_if_idle(const std::string& exe_path) {
  if (!released_.count(exe_path) || client_busy(exe_path)) return;
  released_.erase(exe_path);
  if (auto it = active_.find(exe_path); it != active_.end()) {
    it->second->set();
    active_.erase(it);
  }
}

std::size_t GameMonitor::running_tasks() const {
  std::lock_guard lock(tasks_mutex_);
  return static_cast<std::size_t>(
      std::count_if(tasks_.begin(), tasks_.end(), [](const Task& t) { return !*t.finished; }));
}

bool GameMonitor::is_monitoring(const std::string& exe_path) const {
  std::lock_guard lock(mutex_);
  return active_.count(exe_path) != 0;
}

void GameMonitor::update_realmlist(const std::string& exe_path, std::optional<std::string> realmlist) {
  game_exe_paths::checked_game_path(exe_path);
  std::lock_guard lock(mutex_);
  clients_[exe_path].realmlist = realmlist.value_or("");
}

void GameMonitor::run_task(const std::string& exe_path, const std::shared_ptr<StopFlag>& flag, milliseconds interval) {
  while (!flag->is_set()) {
    try {
      poll(exe_path);
    } catch (...) {
      // One failed poll must not end the watch; the next one tries again.
    }
    if (flag->wait_for(interval)) return;
  }
}

void GameMonitor::emit_status(const std::string& exe_path, const std::optional<std::string>& server_id, bool running) {
  nlohmann::ordered_json payload;
  payload["exePath"] = exe_path;
  payload["serverId"] = server_id ? nlohmann::ordered_json(*server_id) : nlohmann::ordered_json(nullptr);
  payload["running"] = running;
  events_.emit("process-status-update", payload);
}

void GameMonitor::poll(const std::string& exe_path) {
  const auto env = environment();
  const auto exe = game_exe_paths::try_checked_input(exe_path);
  const bool running = exe && !find_client_processes(env->snapshot(), exe->string()).empty();

  std::unique_lock lock(mutex_);
  TrackedClient& client = clients_[exe_path];
  const bool was_running = client.running;
  const auto mark = restarting_.find(exe_path);
  const bool restarting = mark != restarting_.end();
  const std::optional<std::string> server_id = client.server_id;

  if (running) {
    launched_.erase(exe_path);
    if (!was_running) {
      client.running = true;
      // Across a restart the session goes on; otherwise this is a new one.
      if (!(client.start && restarting)) client.start = clock_.now();
    }
    // The restart is over once its relaunch happened and the client is seen again, whether
    // or not a poll fell into the gap between the kill and the relaunch.
    if (restarting && mark->second) restarting_.erase(mark);
    lock.unlock();
    emit_status(exe_path, server_id, true);
    return;
  }
  if (!was_running) {
    release_if_idle(exe_path);
    lock.unlock();
    emit_status(exe_path, server_id, false);
    return;
  }
  client.running = false;
  if (restarting) return;  // killed by a restart: the session goes on, nothing to tell yet
  const auto start = std::exchange(client.start, std::nullopt);
  const std::string realmlist = client.realmlist;
  release_if_idle(exe_path);
  lock.unlock();
  end_session(exe_path, exe, server_id, start, realmlist);
  emit_status(exe_path, server_id, false);
}

void GameMonitor::end_session(const std::string& exe_path, const std::optional<fs::path>& exe,
                              const std::optional<std::string>& server_id,
                              std::optional<steady_clock::time_point> start, const std::string& realmlist) {
  const steady_clock::duration elapsed = start ? clock_.now() - *start : steady_clock::duration::zero();
  const double minutes = duration<double>(elapsed).count() / 60.0;
  if (minutes >= 5.0) {
    const auto end = clock_.wall_now();
    PlaySession session;
    session.start_time = format_session_time(end - duration_cast<system_clock::duration>(elapsed));
    session.end_time = format_session_time(end);
    session.duration_minutes = std::round(minutes * 100.0) / 100.0;
    session.realmlist = realmlist;
    if (exe) {
      try {
        append_session(*exe, session);
      } catch (...) {
        // The page still hears of the session; only the stored record is lost.
      }
    }
    nlohmann::ordered_json payload;
    payload["exePath"] = exe_path;
    payload["serverId"] = server_id ? nlohmann::ordered_json(*server_id) : nlohmann::ordered_json(nullptr);
    payload["session"] = session_to_json(session);
    events_.emit("session-ended", payload);
  }
  if (exe) restore_config_backup(*exe);
}

std::string GameMonitor::restart(const std::string& exe_path) {
  // Only a real client file: the name decides which processes are killed.
  const fs::path exe = game_exe_paths::checked_client_path(exe_path);
  const auto env = environment();
  {
    std::lock_guard lock(mutex_);
    restarting_[exe_path] = false;
  }
  const auto pids = find_client_processes(env->snapshot(), exe.string());
  if (pids.empty()) {
    mark_relaunched(exe_path);
    try {
      env->launch(exe);
    } catch (...) {
      // Nothing is coming back: a stale mark would swallow the end of the next session.
      std::lock_guard lock(mutex_);
      restarting_.erase(exe_path);
      throw;
    }
    return "Launched new instance.";
  }
  for (const auto pid : pids) {
    if (const std::error_code ec = env->kill(pid)) {
      std::cerr << "[Brimvale] kill exited with " << ec.value() << " for PID " << pid << " (" << ec.message() << ")\n";
    }
  }
  relaunch_later(exe_path, exe);
  return "Restarted. Killed " + std::to_string(pids.size()) + " processes.";
}

void GameMonitor::mark_relaunched(const std::string& exe_path) {
  // Set before the launch, so the first poll that sees the new client also ends the restart.
  std::lock_guard lock(mutex_);
  if (auto it = restarting_.find(exe_path); it != restarting_.end()) it->second = true;
}

void GameMonitor::relaunch_later(const std::string& exe_path, const fs::path& exe) {
  auto shutdown = shutdown_;
  spawn_task(shutdown, [this, exe_path, exe, shutdown] {
    if (clock_.sleep_for(kRelaunchDelay, shutdown->source.get_token())) return;  // the program is ending
    const auto env = environment();
    mark_relaunched(exe_path);
    try {
      env->launch(exe);
    } catch (const std::exception& e) {
      const CommandError* ce = dynamic_cast<const CommandError*>(&e);
      std::cerr << "[Brimvale] Failed to relaunch after restart: " << (ce ? ce->message() : e.what()) << "\n";
      // The client stays down: end the restart so that the next poll closes the session.
      std::lock_guard lock(mutex_);
      restarting_.erase(exe_path);
      TrackedClient& client = clients_[exe_path];
      if (client.start) client.running = true;
    }
  });
}

}  // namespace brimvale
