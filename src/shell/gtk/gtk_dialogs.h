#pragma once
#include "host/desktop_shell.h"

#include <gtk/gtk.h>

#include <atomic>
#include <functional>
#include <memory>

namespace brimvale::shell {

// Native open and save dialogs (GtkFileChooserNative) shown on the main thread for a command that
// waits on a background thread.
class GtkFileDialogs : public FileDialogs {
public:
  // `parent` is only touched on the main thread while `alive` is true.
  GtkFileDialogs(GtkWindow* parent, std::shared_ptr<std::atomic<bool>> alive)
      : parent_(parent), alive_(std::move(alive)) {}

  std::optional<std::string> pick_open(const OpenDialogRequest& request) override;
  std::optional<std::string> pick_save(const SaveDialogRequest& request) override;

private:
  // Shows a dialog built by `make` on the main thread and waits for the answer.
  std::optional<std::string> run(std::function<GtkFileChooserNative*(GtkWindow* parent)> make);

  GtkWindow* parent_;
  std::shared_ptr<std::atomic<bool>> alive_;
};

// "zip" -> "*.[zZ][iI][pP]": extensions match in any letter case, as users expect.
std::string case_insensitive_pattern(const std::string& extension);

}  // namespace brimvale::shell
