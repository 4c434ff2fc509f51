// Preloaded into the program by the play-session end-to-end test: moves the clocks the
// program reads (monotonic and wall) forward by the number of seconds written in the file
// named by BRIMVALE_CLOCK_SHIFT_FILE, so that a session of ten minutes passes at once.
// Sleeps and waits are left alone; only what the program reads as "now" changes.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

using clock_gettime_fn = int (*)(clockid_t, struct timespec*);

namespace {

// Threads may race on the cache; each of them reads the same file, so a lost update only
// means one more read.
long shift_seconds(clock_gettime_fn real) {
  static long cached = 0;
  static struct timespec next_read = {0, 0};
  struct timespec now;
  if (real(CLOCK_MONOTONIC_RAW, &now) != 0) return cached;
  if (now.tv_sec < next_read.tv_sec || (now.tv_sec == next_read.tv_sec && now.tv_nsec < next_read.tv_nsec))
    return cached;
  // Read again at most every 50 ms.
  next_read = now;
  next_read.tv_nsec += 50 * 1000 * 1000;
  if (next_read.tv_nsec >= 1000 * 1000 * 1000) {
    next_read.tv_sec += 1;
    next_read.tv_nsec -= 1000 * 1000 * 1000;
  }
  const char* path = std::getenv("BRIMVALE_CLOCK_SHIFT_FILE");
  std::FILE* file = path ? std::fopen(path, "r") : nullptr;
  if (!file) return cached;
  long value = 0;
  if (std::fscanf(file, "%ld", &value) == 1) cached = value;
  std::fclose(file);
  return cached;
}

}  // namespace

extern "C" int clock_gettime(clockid_t clock, struct timespec* tp) {
  static const auto real = reinterpret_cast<clock_gettime_fn>(dlsym(RTLD_NEXT, "clock_gettime"));
  const int rc = real(clock, tp);
  if (rc == 0 && (clock == CLOCK_MONOTONIC || clock == CLOCK_REALTIME || clock == CLOCK_BOOTTIME)) {
    tp->tv_sec += shift_seconds(real);
  }
  return rc;
}
