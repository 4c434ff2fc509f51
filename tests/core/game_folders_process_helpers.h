#pragma once
// Child processes for the game-folder tests: one that holds a real lock on a file (as the
// game would), and one that runs a check as the unprivileged user "nobody" so that
// permission bits bite even when the tests run as root.
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace brimvale::testing {

inline bool running_as_root() { return ::geteuid() == 0; }

inline constexpr uid_t kNobodyId = 65534;

// Holds a write lock on `file` from a child process until destroyed.
class ChildLockHolder {
public:
  enum class Kind { Record, Flock };

  ChildLockHolder(const std::filesystem::path& file, Kind kind) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe failed");
    const std::string path = file.string();
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      // Only async-signal-safe calls from here on.
      ::close(ready[0]);
      ::close(release[1]);
      const int fd = ::open(path.c_str(), O_RDWR);
      bool locked = false;
      if (fd >= 0) {
        if (kind == Kind::Record) {
          struct flock lock {};
          lock.l_type = F_WRLCK;
          lock.l_whence = SEEK_SET;
          locked = ::fcntl(fd, F_SETLK, &lock) == 0;
        } else {
          locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        }
      }
      const char answer = locked ? 'L' : 'F';
      (void)!::write(ready[1], &answer, 1);
      char byte;
      while (::read(release[0], &byte, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_fd_ = release[1];
    char answer = 'F';
    const bool got = ::read(ready[0], &answer, 1) == 1;
    ::close(ready[0]);
    if (!got || answer != 'L') {
      stop();
      throw std::runtime_error("the child could not lock " + path);
    }
  }
  ~ChildLockHolder() { stop(); }
  ChildLockHolder(const ChildLockHolder&) = delete;
  ChildLockHolder& operator=(const ChildLockHolder&) = delete;

  void stop() {
    if (release_fd_ >= 0) ::close(release_fd_);
    release_fd_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

private:
  pid_t pid_ = -1;
  int release_fd_ = -1;
};

// Runs `body` in a forked child as nobody and returns its text. The caller must be root and
// must make the folders involved reachable for nobody.
inline std::string run_as_nobody(const std::function<std::string()>& body) {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::close(out[0]);
    std::string text;
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobodyId) != 0 || ::setuid(kNobodyId) != 0) {
      text = "could not become nobody";
    } else {
      try {
        text = body();
      } catch (const std::exception& e) {
        text = std::string("exception: ") + e.what();
      }
    }
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(out[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(out[1]);
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  ::waitpid(pid, nullptr, 0);
  return text;
}

// Lets nobody reach everything from the temp folder down to `path` (search permission).
inline void open_path_for_nobody(const std::filesystem::path& base, const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  fs::permissions(base, fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
  fs::path current = base;
  for (const auto& part : path.lexically_relative(base)) {
    current /= part;
    if (fs::is_directory(current)) {
      fs::permissions(current, fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
    }
  }
}

}  // namespace brimvale::testing
