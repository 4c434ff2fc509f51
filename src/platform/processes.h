#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace brimvale::platform {

// One entry of a process snapshot. Only processes whose executable path is readable are
// listed: kernel threads, zombies and other users' processes are left out.
struct ProcessInfo {
  std::uint32_t pid = 0;
  std::string exe_path;
  std::string name;               // as the system reports it (not lower-cased)
  std::vector<std::string> args;  // the full argument vector, program name first
  std::optional<std::string> cwd;
  std::optional<std::uint32_t> parent_pid;  // nothing when the system does not tell
};

// A fresh snapshot of the running processes, in the system's listing order.
std::vector<ProcessInfo> snapshot_processes();

// The id of this process.
std::uint32_t current_process_id();

// Ends a process at once, without letting it clean up.
std::error_code kill_process(std::uint32_t pid);

// True when a compatibility layer to run Windows programs (Wine) is installed.
bool compatibility_layer_available();

// Starts the game client `exe` as an independent process: a session of its own, standard
// streams connected to nothing, its own folder as working directory, no shell involved.
// Only Windows executables (a name ending in `.exe`, any case) are started, always through
// Wine ($WINE, else wine64, else wine on PATH); nothing is ever run directly.
// Throws std::system_error: PlatformErrc::not_a_windows_program for any other name,
// PlatformErrc::compatibility_layer_missing when no Wine is found, else the system's code
// when the process cannot be created.
void start_game_client(const std::filesystem::path& exe);

// Starts `exe` with `args` (program name not included) as an independent process: a session
// of its own, standard streams connected to nothing, working folder `cwd`, the environment
// of this process without the variables named in `drop_env`. Not waited for.
// Throws std::system_error with the system's code when the process cannot be created.
void start_detached(const std::filesystem::path& exe, const std::vector<std::string>& args,
                    const std::filesystem::path& cwd, const std::vector<std::string>& drop_env = {});

// Once process `pid` has ended, removes the files `files` (paths relative to `folder`) and then
// `folder` itself if nothing else is left in it. Runs as a fixed /bin/sh script in a session
// of its own; the paths reach it as arguments, never as script text, and links are removed,
// never followed. Throws std::system_error when the script cannot be started.
void start_removal_after_exit(std::uint32_t pid, const std::filesystem::path& folder,
                              const std::vector<std::string>& files);

}  // namespace brimvale::platform
