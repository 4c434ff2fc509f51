/*
 * Builds the text of a desktop menu entry. The Exec argument is escaped first by the field-code
 * rules, and then, like every other value, by the string-value rules.
 */
#include "installer/desktop_entry.h"

namespace brimvale {

std::string desktop_exec_argument(std::string_view arg) {
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    // A lone percent sign would otherwise start a field code, so "50%" becomes "50%%".
    if (c == '%') out += '%';
    out += c;
  }
  out += '"';
  return out;
}

std::string desktop_string_value(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  // A leading blank would be trimmed by readers.
  if (!out.empty() && out.front() == ' ') out.replace(0, 1, "\\s");
  return out;
}

std::string desktop_entry_text(const std::filesystem::path& install, const std::filesystem::path& executable) {
  // The Exec value is escaped twice, so a backslash in the path ends up as four: the argument
  // escape makes two, and the string escape doubles each of those.
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=Brimvale\n"
         "Comment=Play World of Warcraft on private servers and manage addons\n"
         "Exec=" +
         desktop_string_value(desktop_exec_argument(executable.string())) +
         "\n"
         "Path=" +
         desktop_string_value(install.string()) +
         "\n"
         "Icon=" +
         desktop_string_value((install / "brimvale.png").string()) +
         "\n"
         "Terminal=false\n"
         "Categories=Game;\n"
         "StartupWMClass=brimvale\n";
}

}  // namespace brimvale
