#pragma once
#include <functional>

namespace brimvale::shell {

// The one way back onto the GTK main thread: every script the shell evaluates in the page
// and every reply or event passes through here. Safe to call from any thread; the job runs
// on the next turn of the main loop (at once when already on the main thread).
void post_to_ui(std::function<void()> job);

}  // namespace brimvale::shell
