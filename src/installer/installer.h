#pragma once
#include "installer/setup_mode.h"
#include "util/program_exit.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimvale {

class Clock;
class EventHub;
class SettingsStore;

// The installation folder for the text the page sends: validated as an absolute path, trailing
// "/" removed, kept when its last component is "brimvale" in any letter case, else with
// "Brimvale" appended. Throws CommandError INVALID_PATH.
std::filesystem::path install_folder_from(std::string_view raw);

// What the process does once it has stopped: start the installed copy, and remove the files
// the installer ran from (only when it copied them elsewhere).
struct SetupFinish {
  std::filesystem::path launch;  // the executable to start
  std::optional<std::filesystem::path> cleanup_folder;
  std::vector<std::string> cleanup_files;  // relative to cleanup_folder
};

// Starts the installed copy in a session of its own (working folder its folder, no
// BRIMVALE_SETUP) and the removal of the old files once `pid` has ended. Failures to start
// the copy are ignored; a failure to start the removal is thrown (std::system_error).
void carry_out_setup_finish(const SetupFinish& finish, std::uint32_t pid);

// The per-user installer behind the setup commands.
class Installer {
public:
  Installer(SetupUiState& setup, SettingsStore& settings, const StartupRecord& startup, EventHub& events, Clock& clock)
      : setup_(setup), settings_(settings), startup_(startup), events_(events), clock_(clock) {}

  // The folder the page suggests: $XDG_DATA_HOME/Brimvale, else the application folder.
  std::string suggested_install_dir() const;

  // Installs into the folder `raw_install_dir` names (or finishes in place when that is the
  // application folder), emitting setup-install-progress, and returns what to start once the
  // process ends. Throws CommandError.
  SetupFinish finish(std::string_view raw_install_dir);

private:
  void progress(int percent, const char* step);
  std::filesystem::path app_folder() const;
  SetupFinish finish_in_place(const std::filesystem::path& app);
  SetupFinish install_by_copying(const std::filesystem::path& app, const std::filesystem::path& install,
                                 const std::string& exe_name);
  void copy_release(const std::filesystem::path& app, const std::vector<std::string>& files,
                    const std::filesystem::path& partial);
  void mark_completed(const std::filesystem::path& app);

  SetupUiState& setup_;
  SettingsStore& settings_;
  const StartupRecord& startup_;
  EventHub& events_;
  Clock& clock_;
};

}  // namespace brimvale
