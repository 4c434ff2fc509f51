// Stands in for Wine running a game client in tests: it takes the client path as its
// argument, like Wine does, and stays alive until it is killed (or 30 s have passed, so
// a failed test leaves nothing behind for long).
#include <chrono>
#include <thread>

int main() {
  std::this_thread::sleep_for(std::chrono::seconds(30));
  return 0;
}
