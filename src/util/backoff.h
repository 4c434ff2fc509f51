#pragma once
#include <chrono>

namespace brimvale {

// The wait after failed attempt number `attempt` (counting from 0) when each retry waits one
// `base` longer than the one before: base, 2 * base, 3 * base, ...
constexpr std::chrono::milliseconds linear_backoff(std::chrono::milliseconds base, int attempt) {
  return base * (attempt + 1);
}

}  // namespace brimvale
