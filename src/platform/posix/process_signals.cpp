/*
 * Lets one thread handle SIGINT, SIGTERM and SIGHUP synchronously: threads block them, one waits
 * in sigwait, and request_termination wakes it.
 */
#include "platform/process_signals.h"

#include <pthread.h>
#include <unistd.h>
#include <csignal>

namespace brimvale::platform {

namespace {

sigset_t termination_set() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

// Call this before starting other threads; new threads inherit the mask, so the signals reach only
// the sigwait caller.
void block_termination_signals() {
  const sigset_t set = termination_set();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int wait_for_termination_signal() {
  const sigset_t set = termination_set();
  int signal_number = 0;
  while (sigwait(&set, &signal_number) != 0) {
  }
  return signal_number;
}

void request_termination() { ::kill(::getpid(), SIGTERM); }

}  // namespace brimvale::platform
