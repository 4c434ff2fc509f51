#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimvale::toc {

// Line texts without their terminator (LF, or CR LF; a lone CR does not end a line).
std::vector<std::string_view> lines(std::string_view text);

// Removes colour, texture and hyperlink escapes of addon titles ("|cffRRGGBB", "|r", "|T...|t").
std::string strip_title_escapes(std::string_view title);

// Header readers over a TOC's whole text. Keys match only at the very start of a line.
std::optional<std::string> title_from(std::string_view text);
std::optional<std::string> version_from(std::string_view text);
std::vector<std::string> dependencies_from(std::string_view text);

// The content with its version line set to `version`: the first "## Version:" line is
// replaced in place (terminator and every other byte kept), or a CR LF line is appended.
std::string with_version(std::string_view content, std::string_view version);

}  // namespace brimvale::toc
