#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace brimvale {

class UserData;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The main window as commands see it. The desktop shell provides it; browser mode and the
// command line have none.
class MainWindow {
public:
  virtual ~MainWindow() = default;
  // Throws std::runtime_error with the window system's text when the call fails.
  virtual void set_background(Rgb color) = 0;
};

struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct OpenDialogRequest {
  bool pick_folder = false;
  std::vector<DialogFilter> filters;  // already without "*" entries and empty filters
};

struct SaveDialogRequest {
  std::string title;
  std::filesystem::path start_dir;
  std::string suggested_name;
  std::vector<DialogFilter> filters;
};

// Native open and save dialogs. Block the calling (background) thread until the user answers.
class FileDialogs {
public:
  virtual ~FileDialogs() = default;
  // The chosen path, or nothing when the user cancelled. Throws CommandError INVALID_PATH
  // for a choice that is not a file-system path.
  virtual std::optional<std::string> pick_open(const OpenDialogRequest& request) = 0;
  // The same for a file to write; the dialog itself asks before an existing file is chosen.
  virtual std::optional<std::string> pick_save(const SaveDialogRequest& request) = 0;
};

// Hands URLs and paths to the desktop. Each call throws std::runtime_error with the
// system's text when it fails.
class Opener {
public:
  virtual ~Opener() = default;
  virtual void open_url(const std::string& url) = 0;
  virtual void open_path(const std::filesystem::path& path) = 0;
  virtual void reveal(const std::filesystem::path& path) = 0;
};

// The opener of this platform (default browser, default program, file manager).
std::shared_ptr<Opener> system_opener();

// Drops "*" extensions (meaning all files) and filters left with no extension.
std::vector<DialogFilter> effective_filters(const std::vector<DialogFilter>& filters);

// The window and desktop services behind the window and shell commands. The shell
// attaches its window and dialogs once they exist; until then (and in browser mode)
// window-dependent calls report the missing window.
class DesktopShell {
public:
  DesktopShell() : opener_(system_opener()) {}

  void attach_window(std::shared_ptr<MainWindow> window);
  void attach_dialogs(std::shared_ptr<FileDialogs> dialogs);
  void set_opener(std::shared_ptr<Opener> opener);
  std::shared_ptr<Opener> opener() const;

  void set_window_background(const std::string& color) const;
  void open_external_url(const std::string& url) const;
  void open_path(const std::string& raw_path) const;
  // A missing item is made first (an empty file and its folders), but only where the
  // allowed-roots check lets the file commands write.
  void show_item_in_folder(const std::string& raw_path, const UserData& user_data) const;
  // One element with the chosen path, or empty when cancelled.
  std::vector<std::string> show_open_dialog(const OpenDialogRequest& request) const;
  // The chosen path, or nothing when cancelled. WINDOW_UNAVAILABLE without dialogs.
  std::optional<std::string> show_save_dialog(const SaveDialogRequest& request) const;

private:
  std::shared_ptr<FileDialogs> dialogs() const;

  mutable std::mutex mutex_;
  std::shared_ptr<MainWindow> window_;
  std::shared_ptr<FileDialogs> dialogs_;
  std::shared_ptr<Opener> opener_;
};

}  // namespace brimvale
