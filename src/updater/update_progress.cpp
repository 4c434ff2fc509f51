/*
 * Parses Content-Length text and turns received byte counts into a download percentage held below
 * 100.
 */
#include "updater/update_progress.h"

#include <limits>

namespace brimvale {

std::optional<std::uint64_t> parse_content_length(std::optional<std::string_view> header) {
  if (!header) return std::nullopt;
  std::string_view text = *header;
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Rejects before multiplying, because value * 10 + digit fits only when value <= (max - digit)
    // / 10. So "18446744073709551616", one above the maximum, returns nothing.
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (value == 0) return std::nullopt;
  return value;
}

unsigned UpdateProgress::add(std::uint64_t chunk_bytes) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  // Saturating add: received stays at the maximum instead of wrapping.
  received_ = chunk_bytes > kMax - received_ ? kMax : received_ + chunk_bytes;
  if (!length_) return 0;
  if (received_ >= *length_) return 99;
  // received < length here, so the quotient is below 100; 128 bits keep received * 100 exact.
  __extension__ using u128 = unsigned __int128;
  // E.g. 50 of 200 bytes gives 5000 / 200 = 25.
  const auto percent = static_cast<unsigned>(static_cast<u128>(received_) * 100 / *length_);
  return percent > 99 ? 99 : percent;
}

}  // namespace brimvale
