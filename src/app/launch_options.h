#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brimvale {

// How the program was asked to run (everything but `--invoke`, which has its own reader).
// Switches it does not know, such as "--setup", are left to their own readers and ignored here.
struct LaunchOptions {
  bool serve = false;                                         // --serve: browser mode instead of the window
  int port = 0;                                               // --port N (with --serve); 0 picks a free port
  std::optional<std::filesystem::path> self_test_screenshot;  // --self-test-screenshot FILE
  bool help = false;
  std::string error;  // set when the arguments cannot be used
};

LaunchOptions parse_launch_options(const std::vector<std::string>& args);

inline constexpr const char* kUsage =
    "usage: brimvale                       open the window\n"
    "       brimvale --serve [--port N]    serve the interface to a web browser on 127.0.0.1\n"
    "       brimvale --invoke NAME [JSON]  run one command and print its answer\n"
    "       brimvale --list-commands       print every command and its argument names\n"
    "       brimvale --setup               run as the installer\n";

}  // namespace brimvale
