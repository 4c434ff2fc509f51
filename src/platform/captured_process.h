#pragma once
#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace brimvale::platform {

struct CapturedRun {
  enum class Outcome {
    Exited,      // ran to its end; see exit_code
    NotStarted,  // the program could not be found or started
    TimedOut,    // killed when the time limit ran out
    Signalled,   // ended by a signal
  };
  Outcome outcome = Outcome::NotStarted;
  int exit_code = -1;
  std::string output;  // everything written to standard output

  bool succeeded() const { return outcome == Outcome::Exited && exit_code == 0; }
};

// Runs an external tool and collects its standard output. `program` is looked up on the
// search path when it holds no '/'. The arguments go to the program as they are, never
// through a shell. Standard input and error are connected to /dev/null. `extra_env` is
// added to (or replaces in) the child's environment only; this process's stays as it is.
// The child runs in a session of its own, so it has no terminal to prompt on, and when
// `time_limit` passes its whole process group is killed.
CapturedRun run_and_capture(const std::string& program, const std::vector<std::string>& args,
                            const std::vector<std::pair<std::string, std::string>>& extra_env,
                            std::chrono::milliseconds time_limit);

}  // namespace brimvale::platform
