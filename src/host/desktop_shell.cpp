/*
 * Host commands for the main window and the desktop: window colour, opening URLs and paths,
 * revealing items and the open dialog. The window, dialogs and opener are attached after
 * construction and kept under mutex_. Each command copies the shared pointer under the lock and
 * calls it outside the lock, so the object stays alive even if it is replaced mid-call. Exceptions
 * from the platform side are rethrown as CommandError with a command-specific code. A missing
 * window or dialogs object gives WINDOW_UNAVAILABLE.
 */
#include "host/desktop_shell.h"

#include "errors/command_error.h"
#include "fs/paths.h"
#include "host/window_color.h"
#include "platform/opener.h"
#include "util/strings.h"

#include <fstream>
#include <system_error>

namespace brimvale {

namespace {

class SystemOpener : public Opener {
public:
  void open_url(const std::string& url) override { platform::open_uri_with_default_app(url); }
  void open_path(const std::filesystem::path& path) override { platform::open_path_with_default_app(path); }
  void reveal(const std::filesystem::path& path) override { platform::reveal_in_file_manager(path); }
};

// The same error serves both a missing window and missing dialogs.
CommandError window_unavailable() { return {"WINDOW_UNAVAILABLE", "The main window is not available."}; }

bool exists_no_follow(const std::filesystem::path& p) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as existing. A status error
  // counts as missing.
  return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

}  // namespace

std::shared_ptr<Opener> system_opener() { return std::make_shared<SystemOpener>(); }

std::vector<DialogFilter> effective_filters(const std::vector<DialogFilter>& filters) {
  std::vector<DialogFilter> out;
  // Wildcard "*" entries are dropped, and a filter left with no extensions is dropped whole. For
  // example, {"All", ["*"]} disappears and {"Logs", ["log", "*"]} keeps only "log".
  for (const auto& f : filters) {
    DialogFilter kept{f.name, {}};
    for (const auto& ext : f.extensions) {
      if (ext != "*") kept.extensions.push_back(ext);
    }
    if (!kept.extensions.empty()) out.push_back(std::move(kept));
  }
  return out;
}

void DesktopShell::attach_window(std::shared_ptr<MainWindow> window) {
  std::lock_guard lock(mutex_);
  window_ = std::move(window);
}

void DesktopShell::attach_dialogs(std::shared_ptr<FileDialogs> dialogs) {
  std::lock_guard lock(mutex_);
  dialogs_ = std::move(dialogs);
}

void DesktopShell::set_opener(std::shared_ptr<Opener> opener) {
  std::lock_guard lock(mutex_);
  opener_ = std::move(opener);
}

std::shared_ptr<Opener> DesktopShell::opener() const {
  std::lock_guard lock(mutex_);
  return opener_;
}

void DesktopShell::set_window_background(const std::string& color) const {
  // The colour is parsed before the window is looked up.
  const Rgb rgb = parse_window_color(color);
  std::shared_ptr<MainWindow> window;
  {
    std::lock_guard lock(mutex_);
    window = window_;
  }
  if (!window) throw window_unavailable();
  try {
    window->set_background(rgb);
  } catch (const std::exception& e) {
    throw CommandError("WINDOW_ERROR", e.what());
  }
}

void DesktopShell::open_external_url(const std::string& url) const {
  const std::string t = util::trim(url);
  const std::string lower = util::ascii_lower(t);
  if (t.empty() || t.find_first_of("\r\n") != std::string::npos ||
      !(lower.starts_with("https://") || lower.starts_with("http://")))
    throw CommandError("INVALID_URL", "Only http and https URLs are allowed.");
  try {
    // The trimmed text: a desktop launcher reads leading blanks as part of the scheme.
    opener()->open_url(t);
  } catch (const std::exception& e) {
    throw CommandError("OPEN_URL_FAILED", e.what());
  }
}

void DesktopShell::open_path(const std::string& raw_path) const {
  // Validated and converted the same way as in show_item_in_folder. The existence check does not
  // follow links.
  const auto path = paths::from_text(paths::validate_input_path(raw_path));
  if (!exists_no_follow(path)) throw CommandError::not_found("Path does not exist.");
  try {
    opener()->open_path(path);
  } catch (const std::exception& e) {
    throw CommandError("OPEN_PATH_FAILED", e.what());
  }
}

void DesktopShell::show_item_in_folder(const std::string& raw_path) const {
  const auto path = paths::from_text(paths::validate_input_path(raw_path));
  if (!exists_no_follow(path)) {
    // The page asks to reveal files it is about to write (exports, logs); make the item
    // so the file manager has something to select. Failures show up as NOT_FOUND below.
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    // Append mode creates an empty file and never truncates. Errors here are ignored on purpose,
    // because the check below reports them.
    std::ofstream touch(path, std::ios::app);
  }
  if (!exists_no_follow(path)) throw CommandError::not_found("Path does not exist.");
  try {
    opener()->reveal(path);
  } catch (const std::exception& e) {
    throw CommandError("REVEAL_FAILED", e.what());
  }
}

std::vector<std::string> DesktopShell::show_open_dialog(const OpenDialogRequest& request) const {
  std::shared_ptr<FileDialogs> dialogs;
  {
    std::lock_guard lock(mutex_);
    dialogs = dialogs_;
  }
  if (!dialogs) throw window_unavailable();
  // Cancelling the dialog gives an empty list. A choice gives a one-element list.
  auto chosen = dialogs->pick_open(request);
  if (!chosen) return {};
  return {*chosen};
}

}  // namespace brimvale
