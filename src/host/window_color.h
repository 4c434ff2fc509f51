#pragma once
#include "host/desktop_shell.h"

#include <string>

namespace brimvale {

// "#rgb" or "#rrggbb" (hex digits in either case, surrounding white space ignored).
// Throws CommandError INVALID_COLOR for anything else.
Rgb parse_window_color(const std::string& text);

}  // namespace brimvale
