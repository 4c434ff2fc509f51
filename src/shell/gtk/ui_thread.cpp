/*
 * Hands a job to the default main context: the function is moved to the heap, run once by the
 * invoke callback, then deleted by its destroy notify.
 */
#include "shell/gtk/ui_thread.h"

#include <glib.h>

namespace brimvale::shell {

void post_to_ui(std::function<void()> job) {
  auto* heap = new std::function<void()>(std::move(job));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace brimvale::shell
