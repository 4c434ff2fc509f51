#pragma once
#include "host/desktop_shell.h"

#include <gtk/gtk.h>

#include <atomic>
#include <memory>

namespace brimvale::shell {

// Native open dialogs (GtkFileChooserNative) shown on the main thread for a command that
// waits on a background thread.
class GtkFileDialogs : public FileDialogs {
public:
  // `parent` is only touched on the main thread while `alive` is true.
  GtkFileDialogs(GtkWindow* parent, std::shared_ptr<std::atomic<bool>> alive)
      : parent_(parent), alive_(std::move(alive)) {}

  std::optional<std::string> pick_open(const OpenDialogRequest& request) override;

private:
  GtkWindow* parent_;
  std::shared_ptr<std::atomic<bool>> alive_;
};

// "zip" -> "*.[zZ][iI][pP]": extensions match in any letter case, as users expect.
std::string case_insensitive_pattern(const std::string& extension);

}  // namespace brimvale::shell
