#pragma once
#include <cstdint>
#include <limits>

namespace brimvale::util {

// a + b, or the largest value instead of wrapping around.
inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  return a > max - b ? max : a + b;
}

}  // namespace brimvale::util
