/*
 * Installs the running program for one user. finish() turns the page's text into a target folder
 * and compares it with the executable's folder by resolved keys. It then either just marks setup
 * as done in place, or copies the release list into a partial folder, switches that into place,
 * writes the install record and desktop entries, and marks setup as done. Progress goes out as
 * setup-install-progress events. The returned SetupFinish is carried out by carry_out_setup_finish
 * once the process stops: it starts the new copy and removes the old files.
 */
#include "installer/installer.h"

#include "appdata/settings.h"
#include "errors/command_error.h"
#include "errors/os_error.h"
#include "fs/file_io.h"
#include "fs/folder_replace.h"
#include "fs/paths.h"
#include "fs/release_files.h"
#include "fs/robust_fs.h"
#include "installer/desktop_entry.h"
#include "installer/install_record.h"
#include "platform/folders.h"
#include "platform/processes.h"
#include "util/clock.h"
#include "util/events.h"
#include "util/strings.h"

#include <algorithm>

namespace brimvale {

namespace fs = std::filesystem;

namespace {

// The key two folders are compared by: links resolved where the folders exist.
std::string folder_key(const fs::path& p) {
  std::error_code ec;
  // When resolution fails, the lexically normal path is used, so a folder that cannot be resolved
  // still gets a key.
  auto resolved = fs::weakly_canonical(p, ec);
  return paths::path_key(paths::path_text(ec ? p.lexically_normal() : resolved));
}

bool is_within_key(const std::string& child, const std::string& root) {
  // A prefix counts only when it ends at a separator: root "/opt/app" contains "/opt/app/lib" but
  // not "/opt/apps". The root "/" already ends in one, so it is handled on its own.
  return child == root ||
         (child.size() > root.size() && child.starts_with(root) && (root == "/" || child[root.size()] == '/'));
}

void remove_quietly(const fs::path& p, Clock& clock) {
  // Only CommandError is swallowed; any other exception still reaches the caller.
  try {
    remove_path_robust(p, clock);
  } catch (const CommandError&) {
  }
}

// An existing folder is replaced only when it is empty or already holds the program.
void check_replaceable_target(const fs::path& install, const std::string& exe_name) {
  std::error_code ec;
  // symlink_status does not follow a link at the target. A link there is therefore neither an
  // empty folder nor a folder holding the program, and it is refused.
  const auto status = fs::symlink_status(install, ec);
  if (!fs::exists(status)) return;
  const bool empty = fs::is_directory(status) && fs::is_empty(install, ec) && !ec;
  const bool holds_program =
      fs::is_directory(status) && fs::is_regular_file(fs::symlink_status(install / exe_name, ec));
  if (empty || holds_program) return;
  throw CommandError::invalid_path(
      "The selected folder already holds other files. Choose an empty folder or an "
      "existing Brimvale installation.");
}

void write_text(const fs::path& file, const std::string& text, bool executable) {
  fs::create_directories(file.parent_path());
  file_io::write_file_atomic(file, text);
  // The execute bits are added to the file's existing permissions for owner, group and others.
  if (executable)
    fs::permissions(file, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add);
}

}  // namespace

fs::path install_folder_from(std::string_view raw) {
  std::string text = paths::validate_input_path(raw);
  fs::path p = fs::path(text).lexically_normal();
  // lexically_normal keeps a trailing slash as an empty last component, so the slashes are
  // stripped before filename() is read. For example, "/opt/Brimvale/" is kept as "/opt/Brimvale",
  // while "/opt/games/" becomes "/opt/games/Brimvale".
  std::string norm = p.string();
  while (norm.size() > 1 && norm.back() == '/') norm.pop_back();
  p = norm;
  if (util::equals_ci(p.filename().string(), "brimvale")) return p;
  return p / "Brimvale";
}

std::string Installer::suggested_install_dir() const {
  try {
    return paths::path_text(platform::roaming_data_dir() / "Brimvale");
  } catch (const std::exception&) {
    return paths::path_text(startup_.executable.parent_path());
  }
}

fs::path Installer::app_folder() const {
  if (startup_.executable.empty()) throw CommandError::io("The program's own path could not be read.");
  if (!startup_.executable.has_parent_path())
    throw CommandError::invalid_path("Could not resolve the application folder.");
  return startup_.executable.parent_path();
}

void Installer::progress(int percent, const char* step) {
  events_.emit("setup-install-progress", nlohmann::ordered_json{{"percent", percent}, {"step", step}});
}

SetupFinish Installer::finish(std::string_view raw_install_dir) {
  // Only the installer may move the installation; a normal window reaching the setup page
  // must not.
  if (!setup_.is_setup_mode())
    throw CommandError("NOT_IN_SETUP", "Brimvale is not running as its installer, so the installation cannot change.");
  const fs::path install = install_folder_from(raw_install_dir);
  const fs::path app = app_folder();
  // The keys compare resolved folders, so a link that points at the application folder also counts
  // as finishing in place.
  const std::string install_key = folder_key(install), app_key = folder_key(app);
  if (install_key == app_key) return finish_in_place(app);
  // A target inside the current folder, or one that contains it, is refused, because the copy
  // would land among its own source files or replace them.
  if (is_within_key(install_key, app_key))
    throw CommandError::invalid_path("Choose a folder outside the current install location.");
  if (is_within_key(app_key, install_key))
    throw CommandError::invalid_path("The selected folder contains the current install. Choose a different folder.");
  const std::string exe_name = startup_.executable.filename().string();
  if (exe_name.empty()) throw CommandError::invalid_path("Could not resolve the application filename.");
  return install_by_copying(app, install, exe_name);
}

void Installer::mark_completed(const fs::path& app) {
  // State first and the marker gone before anything new starts, so the next process sees a
  // finished setup.
  settings_.update([](PersistentState& s) { s.setupCompleted = true; });
  std::error_code ignored;
  fs::remove(app / kSetupPendingMarker, ignored);
}

// Returns no cleanup folder, so carry_out_setup_finish removes nothing and only restarts the same
// executable.
SetupFinish Installer::finish_in_place(const fs::path& app) {
  progress(12, "preparing");
  clock_.sleep_for(std::chrono::milliseconds(160));
  progress(55, "finishing");
  mark_completed(app);
  setup_.finished = true;
  progress(100, "launching");
  clock_.sleep_for(std::chrono::milliseconds(180));
  return {startup_.executable, std::nullopt, {}};
}

void Installer::copy_release(const fs::path& app, const std::vector<std::string>& files, const fs::path& partial) {
  std::error_code ec;
  fs::create_directories(partial, ec);
  if (ec) throw CommandError::io("Could not create " + partial.string() + ": " + ec.message());
  // total is at least 1 so that an empty list still divides. Progress runs from 8 up to at most
  // 80; for example, 5 of 10 files gives 8 + 36 = 44.
  const std::size_t total = std::max<std::size_t>(1, files.size());
  std::size_t done = 0;
  for (const auto& rel : files) {
    const fs::path source = app / rel, target = partial / rel;
    fs::create_directories(target.parent_path(), ec);
    if (ec) throw CommandError::io("Could not create " + target.parent_path().string() + ": " + ec.message());
    // Only regular files: a link among the program's files is never followed.
    const auto status = fs::symlink_status(source, ec);
    // A source that is not a regular file becomes a not_supported error and stops the copy like
    // any other failure.
    if (!ec && !fs::is_regular_file(status)) ec = std::make_error_code(std::errc::not_supported);
    if (!ec) fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    if (ec)
      throw CommandError::io("Could not copy " + source.string() + " to " + target.string() + ": " + ec.message());
    ++done;
    progress(static_cast<int>(std::min<std::size_t>(80, 8 + 72 * done / total)), "copying");
  }
}

SetupFinish Installer::install_by_copying(const fs::path& app, const fs::path& install, const std::string& exe_name) {
  progress(4, "preparing");
  // Recovery runs before the replaceable check, so that the check sees the folder as recovery
  // leaves it.
  recover_interrupted_switch(install, clock_);
  check_replaceable_target(install, exe_name);
  std::vector<std::string> files;
  // The marker is left out of the copy; otherwise decide_setup_mode would start the installed copy
  // as the installer again.
  for (auto& f : read_release_list(app))
    if (fs::path(f).filename() != kSetupPendingMarker) files.push_back(f);

  const fs::path partial = partial_folder_for(install);
  // Any failure while filling or switching the folder removes the partial folder and rethrows the
  // same exception.
  try {
    copy_release(app, files, partial);
    if (!fs::is_regular_file(fs::symlink_status(partial / exe_name)))
      throw CommandError::io("Failed to copy Brimvale to " + install.string() + ".");
    progress(82, "copying");
    switch_in_folder(partial, install, clock_);
  } catch (...) {
    remove_quietly(partial, clock_);
    throw;
  }
  std::error_code ignored;
  fs::remove(install / kSetupPendingMarker, ignored);

  const fs::path executable = install / exe_name;
  progress(86, "registering");
  // The menu entry is always first. A desktop copy is added only when the desktop folder exists
  // and does not resolve to the home folder.
  std::vector<fs::path> shortcuts{platform::roaming_data_dir() / "applications" / "Brimvale.desktop"};
  try {
    const fs::path desktop = platform::desktop_dir();
    std::error_code ec;
    if (fs::is_directory(desktop, ec) && folder_key(desktop) != folder_key(platform::home_dir()))
      shortcuts.push_back(desktop / "Brimvale.desktop");
  } catch (const std::exception&) {
    // No desktop folder: the menu entry is enough.
  }
  write_text(install_record_path(), install_record_text(install, executable, shortcuts), false);

  progress(91, "shortcuts");
  const std::string entry = desktop_entry_text(install, executable);
  // Only the desktop copies (index above 0) get execute permission; the menu entry does not.
  for (std::size_t i = 0; i < shortcuts.size(); ++i) write_text(shortcuts[i], entry, i > 0);

  progress(96, "launching");
  mark_completed(app);
  setup_.finished = true;
  progress(100, "launching");
  // The old folder and the copied files become the cleanup set that is removed after this process
  // exits.
  return {executable, app, files};
}

void carry_out_setup_finish(const SetupFinish& finish, std::uint32_t pid) {
  try {
    // The new process starts without BRIMVALE_SETUP, so it does not enter setup mode through the
    // variable. A failure to launch it is swallowed, but a failure to start the removal is not.
    platform::start_detached(finish.launch, {}, finish.launch.parent_path(), {"BRIMVALE_SETUP"});
  } catch (const std::system_error&) {
    // The user can start the installed copy from the menu.
  }
  if (finish.cleanup_folder) platform::start_removal_after_exit(pid, *finish.cleanup_folder, finish.cleanup_files);
}

}  // namespace brimvale
