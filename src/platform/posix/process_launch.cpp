/*
 * Starts programs detached from this process with posix_spawn. A .exe runs through a compatibility
 * layer found via the WINE variable or PATH; other programs run with a filtered environment. Each
 * child gets /dev/null for its standard streams, its own session, an empty signal mask and default
 * handlers. A detached thread waits on the child to collect its exit status.
 */
#include "platform/processes.h"

#include "platform/platform_error.h"
#include "util/strings.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace brimvale::platform {

namespace {

bool is_executable_file(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link to an executable file counts; access checks execute permission
  // for the real user.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// A name with a slash is taken as a path; a bare name is looked up on PATH.
std::optional<std::string> find_program(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) return is_executable_file(name) ? std::optional(name) : std::nullopt;
  const char* env_path = std::getenv("PATH");
  const std::string search = env_path ? env_path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = search.find(':', begin);
    // PATH "/a::/b" yields "/a", "" and "/b"; empty entries are skipped rather than read as the
    // current folder.
    std::string dir = search.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    if (!dir.empty()) {
      const std::string candidate = dir + "/" + name;
      if (is_executable_file(candidate)) return candidate;
    }
    if (end == std::string::npos) return std::nullopt;
    begin = end + 1;
  }
}

std::optional<std::string> find_wine() {
  if (const char* configured = std::getenv("WINE"); configured && *configured) {
    // An unusable configured value falls through to the fixed names rather than failing.
    if (auto found = find_program(configured)) return found;
  }
  for (const char* name : {"wine64", "wine"}) {
    if (auto found = find_program(name)) return found;
  }
  return std::nullopt;
}

[[noreturn]] void launch_failed(int error) { throw std::system_error(error, std::generic_category()); }

struct SpawnSetup {
  posix_spawn_file_actions_t actions{};
  posix_spawnattr_t attr{};
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::getpid()); }

bool compatibility_layer_available() { return find_wine().has_value(); }

namespace {

void spawn_detached(std::vector<std::string> argv, const std::string& folder, char** env) {
  std::vector<char*> raw;
  // raw points into this call's own argv strings, which stay alive until posix_spawn has used
  // them.
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);

  SpawnSetup setup;
  int rc = 0;
  // Each action is added only while the previous ones succeeded; fd 0 reads from /dev/null and fds
  // 1 and 2 write to it.
  for (int fd = 0; fd <= 2 && rc == 0; ++fd) {
    rc = posix_spawn_file_actions_addopen(&setup.actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  if (rc == 0) rc = posix_spawn_file_actions_addchdir_np(&setup.actions, folder.c_str());
  // The child must not inherit our blocked or ignored signals.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  if (rc == 0) rc = posix_spawnattr_setsigmask(&setup.attr, &none);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&setup.attr, &all);
  // The mask and default-handler settings take effect only with their flags; SETSID puts the child
  // in a new session, away from our controlling terminal.
  if (rc == 0)
    rc = posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  if (rc != 0) launch_failed(rc);

  pid_t pid = 0;
  // raw[0] is used as a path and not searched on PATH, and env becomes the child's whole
  // environment.
  rc = posix_spawn(&pid, raw[0], &setup.actions, &setup.attr, raw.data(), env);
  if (rc != 0) launch_failed(rc);
  // The child is not waited for; a detached reaper collects its exit status so that it
  // does not linger as a zombie for the rest of our run.
  std::thread([pid] {
    int status = 0;
    // Retries only on EINTR; any other waitpid failure ends the thread.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace

void start_game_client(const std::filesystem::path& exe) {
  const std::string name = util::ascii_lower(exe.filename().string());
  // The check ignores case and needs something before ".exe", so a file named just ".exe" is
  // rejected.
  if (name.size() <= 4 || !name.ends_with(".exe")) throw std::system_error(PlatformErrc::not_a_windows_program);
  auto wine = find_wine();
  if (!wine) throw std::system_error(PlatformErrc::compatibility_layer_missing);
  std::vector<std::string> argv = {*wine, exe.string()};
  // A bare file name runs from the current folder.
  const std::string folder = exe.parent_path().empty() ? std::string(".") : exe.parent_path().string();
  spawn_detached(std::move(argv), folder, environ);
}

void start_detached(const std::filesystem::path& exe, const std::vector<std::string>& args,
                    const std::filesystem::path& cwd, const std::vector<std::string>& drop_env) {
  std::vector<std::string> argv{exe.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    bool dropped = false;
    for (const auto& name : drop_env)
      if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') dropped = true;
    if (!dropped) env.push_back(*e);
  }
  env.push_back(nullptr);
  spawn_detached(std::move(argv), cwd.string(), env.data());
}

}  // namespace brimvale::platform
