#pragma once
#include <string>
#include <string_view>

namespace brimvale::util {

// Makes byte text valid UTF-8: each ill-formed sequence (its longest valid-looking prefix)
// becomes U+FFFD. Names read from disk go through this before they are compared or shown.
std::string to_utf8_lossy(std::string_view bytes);

}  // namespace brimvale::util
