#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace brimvale {

// The announced body length when the Content-Length text is a plain decimal number: an
// optional leading "+", digits only, no overflow. Nothing for anything else, and for 0,
// which announces nothing a percentage could be taken of.
std::optional<std::uint64_t> parse_content_length(std::optional<std::string_view> header);

// The download's percentage after each received chunk: received * 100 / length rounded
// down and held at 99 (100 is reported once the update is in place), or 0 while the length
// is unknown.
class UpdateProgress {
public:
  explicit UpdateProgress(std::optional<std::uint64_t> length) : length_(length) {}
  unsigned add(std::uint64_t chunk_bytes);
  std::uint64_t received() const { return received_; }

private:
  std::optional<std::uint64_t> length_;
  std::uint64_t received_ = 0;
};

}  // namespace brimvale
