/*
 * Parses a "#rgb" or "#rrggbb" color into three bytes, and throws the same INVALID_COLOR error for
 * every shape it rejects.
 */
#include "host/window_color.h"

#include "errors/command_error.h"
#include "util/strings.h"

namespace brimvale {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Rgb parse_window_color(const std::string& text) {
  const CommandError invalid("INVALID_COLOR", "Window background color must be a hex value.");
  const std::string t = util::trim(text);
  if (t.empty() || t[0] != '#') throw invalid;
  std::string digits = t.substr(1);
  if (digits.size() != 3 && digits.size() != 6) throw invalid;
  for (char c : digits) {
    if (hex_value(c) < 0) throw invalid;
  }
  // The short form doubles each digit: "#f80" becomes "ff8800", which gives red 255, green 136 and
  // blue 0.
  if (digits.size() == 3) digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
  auto byte = [&](std::size_t i) {
    return static_cast<std::uint8_t>(hex_value(digits[i]) * 16 + hex_value(digits[i + 1]));
  };
  // Byte pairs start at offsets 0, 2 and 4; the pair "1a", for example, gives 1*16+10 = 26.
  return {byte(0), byte(2), byte(4)};
}

}  // namespace brimvale
