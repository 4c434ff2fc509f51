#pragma once
#include "host/desktop_shell.h"

#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace brimvale {

// The environment variable that names a file of dialog answers for browser mode.
inline constexpr const char* kDialogAnswersEnv = "BRIMVALE_DIALOG_ANSWERS";

// Dialog answers read from a file instead of a person, for tests driving browser mode.
// File: {"open": ["/chosen/path", null, ...]} - one entry per dialog in order, null for a
// cancelled dialog; once the list is used up every further dialog is cancelled.
class ScriptedDialogs : public FileDialogs {
public:
  explicit ScriptedDialogs(std::deque<std::optional<std::string>> open_answers)
      : open_answers_(std::move(open_answers)) {}
  // Throws std::runtime_error when the file cannot be read or has the wrong shape.
  static std::shared_ptr<ScriptedDialogs> load(const std::filesystem::path& file);

  std::optional<std::string> pick_open(const OpenDialogRequest& request) override;

private:
  std::mutex mutex_;
  std::deque<std::optional<std::string>> open_answers_;
};

}  // namespace brimvale
