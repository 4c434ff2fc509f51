#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace brimvale::util {

// Standard alphabet with padding.
std::string base64_encode(std::string_view bytes);
// Nothing when the text is not valid standard Base64 (padding required).
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace brimvale::util
