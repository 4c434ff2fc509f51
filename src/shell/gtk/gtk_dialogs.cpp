/*
 * Shows native file choosers for commands running on worker threads. run() posts a build-and-show
 * step to the main thread and blocks on a shared answer. The "response" handler fills that answer,
 * frees its per-dialog record and releases the dialog. The alive flag stops a dialog from being
 * built once the window is gone and ends the wait; run() turns that empty result into a
 * WINDOW_UNAVAILABLE error.
 */
#include "shell/gtk/gtk_dialogs.h"

#include "errors/command_error.h"
#include "shell/gtk/ui_thread.h"
#include "shell/gtk/ui_wait.h"

namespace brimvale::shell {

namespace {

// What the dialog answered: cancelled, a path, or a choice with no local path.
struct DialogOutcome {
  bool accepted = false;
  std::optional<std::string> path;
};

struct DialogRun {
  std::shared_ptr<UiAnswer<DialogOutcome>> answer;
  // DialogRun is heap-allocated for each dialog, and on_response deletes it together with the
  // reference taken by gtk_file_chooser_native_new.
  GtkFileChooserNative* dialog;
};

void on_response(GtkNativeDialog*, gint response, gpointer data) {
  auto* run = static_cast<DialogRun*>(data);
  DialogOutcome outcome;
  if (response == GTK_RESPONSE_ACCEPT) {
    outcome.accepted = true;
    // An accepted choice with no local filename leaves path empty, and run() reports that as an
    // invalid path.
    if (gchar* filename = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(run->dialog))) {
      outcome.path = filename;
      g_free(filename);
    }
  }
  run->answer->set(outcome);
  // The dialog pointer is copied out because run, which holds it, is deleted before the unref.
  GtkFileChooserNative* dialog = run->dialog;
  delete run;
  g_object_unref(dialog);
}

}  // namespace

std::string case_insensitive_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (letter) {
      // For an ASCII letter, OR-ing with 0x20 gives the lower case and subtracting 0x20 from that
      // gives the upper case, so 'Z' yields "[zZ]".
      const char lower = static_cast<char>(c | 0x20);
      pattern += '[';
      pattern += lower;
      pattern += static_cast<char>(lower - 0x20);
      pattern += ']';
    } else if (c == '[' || c == ']' || c == '*' || c == '?') {
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

namespace {

void add_filters(GtkFileChooserNative* dialog, const std::vector<DialogFilter>& filters) {
  for (const auto& filter : filters) {
    GtkFileFilter* f = gtk_file_filter_new();
    gtk_file_filter_set_name(f, filter.name.c_str());
    for (const auto& ext : filter.extensions) gtk_file_filter_add_pattern(f, case_insensitive_pattern(ext).c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), f);  // takes the floating reference
  }
}

}  // namespace

std::optional<std::string> GtkFileDialogs::run(std::function<GtkFileChooserNative*(GtkWindow*)> make) {
  auto answer = std::make_shared<UiAnswer<DialogOutcome>>();
  post_to_ui([answer, make = std::move(make), parent = parent_, alive = alive_] {
    // Once the window is gone no dialog is built, and the answer is never set by this step.
    if (!alive->load()) return;
    GtkFileChooserNative* dialog = make(parent);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), (new DialogRun{answer, dialog}));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  });
  const auto outcome = answer->wait(*alive_);
  // An empty wait result means the window went away before the dialog answered.
  if (!outcome) throw CommandError("WINDOW_UNAVAILABLE", "The main window is not available.");
  // Cancel gives nullopt; an accepted local choice gives its path.
  if (!outcome->accepted) return std::nullopt;
  if (!outcome->path) throw CommandError::invalid_path("The chosen item is not a file-system path.");
  return outcome->path;
}

std::optional<std::string> GtkFileDialogs::pick_open(const OpenDialogRequest& request) {
  return run([request](GtkWindow* parent) {
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        nullptr, parent, request.pick_folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
        nullptr, nullptr);
    // The request allows only one choice, either a folder or a file depending on pick_folder.
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), FALSE);
    add_filters(dialog, request.filters);
    return dialog;
  });
}

std::optional<std::string> GtkFileDialogs::pick_save(const SaveDialogRequest& request) {
  return run([request](GtkWindow* parent) {
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(request.title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (!request.start_dir.empty()) gtk_file_chooser_set_current_folder(chooser, request.start_dir.c_str());
    gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
    add_filters(dialog, request.filters);
    return dialog;
  });
}

}  // namespace brimvale::shell
