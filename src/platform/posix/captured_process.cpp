#include "platform/captured_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

extern char** environ;

namespace brimvale::platform {

namespace {

using Clock = std::chrono::steady_clock;

// The parent's environment with `extra` added or replacing same-named entries.
std::vector<std::string> child_environment(const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& [n, v] : extra) replaced = replaced || name == n;
    if (!replaced) env.emplace_back(entry);
  }
  for (const auto& [n, v] : extra) env.push_back(n + "=" + v);
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// Whether the child has ended, without reaping it: its process group id stays reserved
// until waitpid, so killing the group afterwards cannot hit an unrelated process.
bool has_exited(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

class Spawn {
public:
  Spawn() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~Spawn() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  Spawn(const Spawn&) = delete;
  Spawn& operator=(const Spawn&) = delete;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
};

}  // namespace

CapturedRun run_and_capture(const std::string& program, const std::vector<std::string>& args,
                            const std::vector<std::pair<std::string, std::string>>& extra_env,
                            std::chrono::milliseconds time_limit) {
  CapturedRun run;
  const auto deadline = Clock::now() + time_limit;

  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<std::string> env_text = child_environment(extra_env);
  std::vector<char*> argv = pointers(argv_text);
  std::vector<char*> envp = pointers(env_text);

  int out_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return run;

  Spawn spawn;
  posix_spawn_file_actions_addopen(&spawn.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&spawn.actions, out_pipe[1], 1);
  posix_spawn_file_actions_addopen(&spawn.actions, 2, "/dev/null", O_WRONLY, 0);
  // A session of its own (no terminal, one group to kill) and the default signal setup,
  // whatever this process happens to block or ignore.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&spawn.attr, &none);
  posix_spawnattr_setsigdefault(&spawn.attr, &defaults);
  posix_spawnattr_setflags(&spawn.attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  const bool search = program.find('/') == std::string::npos;
  const int rc = search ? ::posix_spawnp(&pid, program.c_str(), &spawn.actions, &spawn.attr, argv.data(), envp.data())
                        : ::posix_spawn(&pid, program.c_str(), &spawn.actions, &spawn.attr, argv.data(), envp.data());
  ::close(out_pipe[1]);
  if (rc != 0) {
    ::close(out_pipe[0]);
    return run;
  }

  const int fd = out_pipe[0];
  bool eof = false;
  bool timed_out = false;
  char buffer[16384];
  auto read_available = [&](int wait_ms) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, wait_ms);
    if (ready <= 0) return false;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      run.output.append(buffer, static_cast<size_t>(n));
      return true;
    }
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) eof = true;
    return false;
  };
  for (;;) {
    if (has_exited(pid)) {
      // What it wrote before ending is still in the pipe; a helper it left behind that
      // holds the pipe open is not waited for.
      while (!eof && read_available(0)) {
      }
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      timed_out = true;
      break;
    }
    const int slice = static_cast<int>(std::min<long long>(left, 50));
    if (eof) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(slice, 5)));
    } else {
      read_available(slice);
    }
  }
  ::close(fd);

  // Ends the child (on a time-out) and anything it started that is still running.
  ::kill(-pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (timed_out) {
    run.outcome = CapturedRun::Outcome::TimedOut;
  } else if (WIFEXITED(status)) {
    run.outcome = CapturedRun::Outcome::Exited;
    run.exit_code = WEXITSTATUS(status);
  } else {
    run.outcome = CapturedRun::Outcome::Signalled;
  }
  return run;
}

}  // namespace brimvale::platform
