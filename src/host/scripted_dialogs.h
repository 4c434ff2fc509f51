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
// File: {"open": ["/chosen/path", null, ...], "save": [...]} - one entry per dialog of that
// kind in order, null for a cancelled dialog; once a list is used up every further dialog of
// its kind is cancelled.
class ScriptedDialogs : public FileDialogs {
public:
  using Answers = std::deque<std::optional<std::string>>;
  explicit ScriptedDialogs(Answers open_answers, Answers save_answers = {})
      : open_answers_(std::move(open_answers)), save_answers_(std::move(save_answers)) {}
  // Throws std::runtime_error when the file cannot be read or has the wrong shape.
  static std::shared_ptr<ScriptedDialogs> load(const std::filesystem::path& file);

  std::optional<std::string> pick_open(const OpenDialogRequest& request) override;
  std::optional<std::string> pick_save(const SaveDialogRequest& request) override;

private:
  std::optional<std::string> next(Answers& answers);

  std::mutex mutex_;
  Answers open_answers_;
  Answers save_answers_;
};

}  // namespace brimvale
