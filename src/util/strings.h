#pragma once
#include <string>
#include <string_view>

namespace brimvale::util {

// Unicode white space is not needed here: inputs are trimmed of ASCII/Latin white space
// the way the page and the services send them.
std::string trim(std::string_view s);
std::string ascii_lower(std::string_view s);
std::string ascii_upper(std::string_view s);
bool contains(std::string_view haystack, std::string_view needle);
bool starts_with_ci(std::string_view s, std::string_view prefix);
bool equals_ci(std::string_view a, std::string_view b);
std::string replace_all(std::string s, std::string_view from, std::string_view to);
bool is_valid_utf8(std::string_view s);
// Appends the UTF-8 encoding of one code point.
void append_utf8(std::string& out, char32_t cp);

}  // namespace brimvale::util
