/*
 * Lists running processes from /proc and kills one by id. Each numeric entry gives a pid, and its
 * exe link, comm name, NUL-separated cmdline and cwd link are read. Processes whose exe link
 * cannot be read are left out.
 */
#include "platform/processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace brimvale::platform {

namespace {

std::optional<std::string> read_link(const std::string& path) {
  std::string buf(PATH_MAX, '\0');
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n < 0) return std::nullopt;
    // A result that fills the whole buffer may be truncated, so the buffer doubles and readlink
    // runs again.
    if (static_cast<std::size_t>(n) < buf.size()) {
      buf.resize(static_cast<std::size_t>(n));
      return buf;
    }
    buf.resize(buf.size() * 2);
  }
}

std::optional<std::string> read_small_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buf[4096];
  for (;;) {
    // Reads until read returns 0; EINTR retries, and any other error discards what was read.
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

std::vector<std::string> split_nul(const std::string& raw) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  while (begin < raw.size()) {
    std::size_t end = raw.find('\0', begin);
    if (end == std::string::npos) end = raw.size();
    // "a\0b\0" gives {"a","b"} because a trailing NUL adds no part, while "a\0\0b" gives
    // {"a","","b"}.
    parts.emplace_back(raw, begin, end - begin);
    begin = end + 1;
  }
  return parts;
}

std::optional<std::uint32_t> parse_pid(const char* name) {
  if (*name == '\0') return std::nullopt;
  std::uint64_t value = 0;
  for (const char* p = name; *p; ++p) {
    if (*p < '0' || *p > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(*p - '0');
    // The limit is checked after each digit, so the 64-bit accumulator cannot overflow before the
    // name is rejected.
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::vector<ProcessInfo> snapshot_processes() {
  std::vector<ProcessInfo> out;
  DIR* dir = ::opendir("/proc");
  if (dir == nullptr) return out;
  while (const dirent* entry = ::readdir(dir)) {
    const auto pid = parse_pid(entry->d_name);
    if (!pid) continue;
    const std::string base = std::string("/proc/") + entry->d_name;
    // The process may end at any moment; whatever cannot be read is simply missing.
    auto exe = read_link(base + "/exe");
    if (!exe) continue;
    ProcessInfo info;
    info.pid = *pid;
    info.exe_path = std::move(*exe);
    if (auto comm = read_small_file(base + "/comm")) {
      while (!comm->empty() && comm->back() == '\n') comm->pop_back();
      info.name = std::move(*comm);
    }
    if (auto cmdline = read_small_file(base + "/cmdline")) info.args = split_nul(*cmdline);
    // An unreadable cwd stays empty, unlike exe, whose failure drops the process.
    info.cwd = read_link(base + "/cwd");
    out.push_back(std::move(info));
  }
  ::closedir(dir);
  return out;
}

std::error_code kill_process(std::uint32_t pid) {
  // Zero and values above INT_MAX are refused, because kill treats 0 and negative pids as process
  // groups.
  if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX)) return std::make_error_code(std::errc::invalid_argument);
  if (::kill(static_cast<pid_t>(pid), SIGKILL) != 0) return {errno, std::generic_category()};
  return {};
}

}  // namespace brimvale::platform
