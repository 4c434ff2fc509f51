#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace brimvale {

// One argument of an Exec key: in double quotes, with `"`, `` ` ``, `$` and `\` escaped by a
// backslash and `%` doubled (the field-code escape), before the general string escaping.
std::string desktop_exec_argument(std::string_view arg);

// A value of a string key: `\` doubled and line breaks and tabs escaped.
std::string desktop_string_value(std::string_view text);

// The menu entry that starts `executable` in `install` with the icon brimvale.png there.
std::string desktop_entry_text(const std::filesystem::path& install, const std::filesystem::path& executable);

}  // namespace brimvale
