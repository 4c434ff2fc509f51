/*
 * Tests run_and_capture. It starts a program with an argument list, extra environment entries and
 * a timeout, and returns a CapturedRun holding the outcome, the exit code and the captured
 * standard output. The cases check that arguments reach the program without shell processing and
 * that environment additions reach only the child. They also check that standard error is not
 * captured and input is empty, that a missing program is reported as NotStarted, and that a
 * timeout also ends the children the program started.
 */
#include "platform/captured_process.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

namespace brimvale::test {
namespace {

namespace fs = std::filesystem;
using platform::CapturedRun;
using platform::run_and_capture;
using namespace std::chrono_literals;

// Gone, or a zombie that nobody reaps in this container: either way it runs no more.
bool has_stopped(pid_t pid) {
  // Signal 0 only tests whether the process exists; a failure means it is gone.
  if (::kill(pid, 0) != 0) return true;
  try {
    const std::string stat = platform::read_file("/proc/" + std::to_string(pid) + "/stat");
    // The state letter follows the last ')', because the command name in parentheses may itself
    // contain ')'. If the stat file can't be read, the process is taken as gone.
    const auto close = stat.rfind(')');
    return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] == 'Z';
  } catch (...) {
    return true;
  }
}

TEST(CapturedProcess, ArgumentsReachTheProgramVerbatim) {
  // printf reuses the format "%s|" for each remaining argument. The empty last argument adds a
  // lone "|", and "$(id)" comes out unexpanded, so no shell sees the arguments.
  const std::vector<std::string> args = {"%s|", "two words", "$(id)", "'quoted'", "a;b", ""};
  const CapturedRun run = run_and_capture("printf", args, {}, 10s);
  ASSERT_TRUE(run.succeeded());
  EXPECT_EQ(run.output, "two words|$(id)|'quoted'|a;b||");
}

TEST(CapturedProcess, EnvironmentAdditionsReachTheChildOnly) {
  ::setenv("BRIMVALE_CAPTURE_KEPT", "parent", 1);
  ::setenv("BRIMVALE_CAPTURE_REPLACED", "old", 1);
  const CapturedRun run =
      run_and_capture("env", {}, {{"BRIMVALE_CAPTURE_ADDED", "x y"}, {"BRIMVALE_CAPTURE_REPLACED", "new"}}, 10s);
  ASSERT_TRUE(run.succeeded());
  EXPECT_NE(run.output.find("BRIMVALE_CAPTURE_KEPT=parent\n"), std::string::npos);
  EXPECT_NE(run.output.find("BRIMVALE_CAPTURE_ADDED=x y\n"), std::string::npos);
  EXPECT_NE(run.output.find("BRIMVALE_CAPTURE_REPLACED=new\n"), std::string::npos);
  EXPECT_EQ(run.output.find("BRIMVALE_CAPTURE_REPLACED=old"), std::string::npos);
  EXPECT_EQ(std::getenv("BRIMVALE_CAPTURE_ADDED"), nullptr);
  EXPECT_STREQ(std::getenv("BRIMVALE_CAPTURE_REPLACED"), "old");
  ::unsetenv("BRIMVALE_CAPTURE_KEPT");
  ::unsetenv("BRIMVALE_CAPTURE_REPLACED");
}

TEST(CapturedProcess, OnlyStandardOutputIsCapturedAndInputIsEmpty) {
  // `cat` reading the test runner's input would wait forever; /dev/null ends it at once.
  EXPECT_TRUE(run_and_capture("cat", {}, {}, 10s).succeeded());
  // "err" goes to standard error and must not show up in the output. Exit code 3 is kept as
  // Exited, which does not count as succeeded.
  const CapturedRun run = run_and_capture("sh", {"-c", "echo out; echo err >&2; exit 3"}, {}, 10s);
  EXPECT_EQ(run.outcome, CapturedRun::Outcome::Exited);
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(run.output, "out\n");
  EXPECT_FALSE(run.succeeded());
}

TEST(CapturedProcess, MissingProgramsDoNotStart) {
  // A name searched for on PATH and an absolute path that does not exist both end as NotStarted.
  for (const std::string program : {"brimvale-no-such-tool", "/nonexistent/dir/git"}) {
    const CapturedRun run = run_and_capture(program, {"--version"}, {}, 10s);
    EXPECT_EQ(run.outcome, CapturedRun::Outcome::NotStarted) << program;
  }
}

TEST(CapturedProcess, AHangingProgramIsKilledWithEverythingItStarted) {
  std::random_device rd;
  // A random file name keeps concurrent runs from sharing the pid file.
  const fs::path pid_file = fs::temp_directory_path() / ("brimvale-capture-" + std::to_string(rd()));
  // The shell starts a child that would outlive it; both are in the killed group.
  const CapturedRun run =
      run_and_capture("sh", {"-c", "echo started; sleep 30 & echo $! > \"$0\"; wait", pid_file.string()}, {}, 300ms);
  EXPECT_EQ(run.outcome, CapturedRun::Outcome::TimedOut);
  // Output written before the timeout is kept.
  EXPECT_EQ(run.output, "started\n");

  const pid_t sleeper = std::stoi(platform::read_file(pid_file));
  fs::remove(pid_file);
  bool stopped = false;
  // Polls up to 500 × 10 ms, five seconds in all, because the kill need not land at once.
  for (int i = 0; i < 500 && !stopped; ++i) {
    stopped = has_stopped(sleeper);
    if (!stopped) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(stopped) << "the background child of the hanging program still runs";
}

}  // namespace
}  // namespace brimvale::test
