// Stands in for Wine running a game client in tests and in the demo: it takes the client path
// as its argument, like Wine does, and stays alive until it is killed, or until
// BRIMVALE_FAKE_CLIENT_SECONDS have passed (30 by default, so a failed test leaves nothing
// behind for long).
#include <chrono>
#include <cstdlib>
#include <thread>

int main() {
  long seconds = 30;
  if (const char* value = std::getenv("BRIMVALE_FAKE_CLIENT_SECONDS")) {
    const long given = std::strtol(value, nullptr, 10);
    if (given > 0) seconds = given;
  }
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  return 0;
}
