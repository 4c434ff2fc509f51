#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brimvale {

// How the program was asked to run (everything but `--invoke` and `--list-commands`, which
// come first and have their own readers). "--setup" and "--install-wizard" are accepted
// here and read by the installer's own rule; any other argument is an error.
struct LaunchOptions {
  bool serve = false;                                         // --serve: browser mode instead of the window
  int port = 0;                                               // --port N (with --serve); 0 picks a free port
  std::optional<std::filesystem::path> self_test_screenshot;  // --self-test-screenshot FILE
  bool automation = false;                                    // --automation: WebDriver may control the window
  bool help = false;
  bool version = false;
  std::string error;  // set when the arguments cannot be used
};

LaunchOptions parse_launch_options(const std::vector<std::string>& args);

inline constexpr const char* kUsage =
    "usage: brimvale                                open the window\n"
    "       brimvale --serve [--port N]             serve the interface to a web browser on 127.0.0.1\n"
    "       brimvale --invoke NAME [JSON]           run one command and print its answer\n"
    "       brimvale --list-commands                print every command and its argument names\n"
    "       brimvale --setup | --install-wizard     run as the installer\n"
    "       brimvale [--setup] --self-test-screenshot FILE\n"
    "                                               open the window, check it and save a screenshot\n"
    "       brimvale --automation                   open the window for WebDriver (end-to-end tests)\n"
    "       brimvale --version                      print the version\n"
    "       brimvale --help | -h                    print this help\n";

}  // namespace brimvale
