#pragma once
#include <chrono>
#include <functional>

namespace brimvale {

// The short waits between retries of file operations (a scanner or the game may let go of
// a file a moment later). Tests replace the wait so that they never sleep.
void retry_pause(std::chrono::milliseconds duration);

using RetryPauseFunction = std::function<void(std::chrono::milliseconds)>;
// Replaces how retry_pause waits; an empty function restores real sleeping. Returns the
// previous function (empty when it was the default).
RetryPauseFunction set_retry_pause_function(RetryPauseFunction pause);

}  // namespace brimvale
