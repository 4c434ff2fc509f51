#pragma once

namespace brimvale::platform {

// Browser mode runs until the user stops it. Call this before any thread starts, so that
// SIGINT, SIGTERM and SIGHUP reach wait_for_termination_signal() instead of killing a worker.
void block_termination_signals();
// Blocks until one of those signals arrives; returns its number.
int wait_for_termination_signal();
// Wakes wait_for_termination_signal() as if the user had stopped the program.
void request_termination();

}  // namespace brimvale::platform
