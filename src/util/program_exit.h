#pragma once
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace brimvale {

// How this process was started, recorded once at start-up: a self-update replaces the
// files behind the executable, so the path is not read again later.
struct StartupRecord {
  std::filesystem::path executable;
  std::vector<std::string> args;  // without the program name
};

// A command's request to end the program (the installer when its work is done, the restart
// into a downloaded update). The transport that runs the program stops taking commands,
// waits a bounded time for the running ones, ends its loop and then runs `after` (starting
// the next process) before the process exits with status 0.
class ProgramExit {
public:
  using Handler = std::function<void()>;

  // Set by the transport; called on the requesting thread, once per request.
  void set_handler(Handler on_request);
  // Records `after` and tells the transport. Only the first request of a process counts.
  void request(std::function<void()> after);

  bool requested() const;
  // Runs the recorded `after` once (no-op when nothing was requested). Exceptions are the
  // caller's to report.
  void run_after();

private:
  mutable std::mutex mutex_;
  Handler handler_;
  std::function<void()> after_;
  bool requested_ = false;
};

}  // namespace brimvale
