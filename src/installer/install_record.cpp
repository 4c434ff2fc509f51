/*
 * Writes the install record as INI-style key lines. Every path goes through clean(), and the
 * uninstaller and icon paths are wrapped in double quotes.
 */
#include "installer/install_record.h"

#include "platform/folders.h"

namespace brimvale {

namespace {

std::string clean(const std::filesystem::path& p) {
  std::string text;
  // Quotes and line breaks are dropped so a path can neither close a quoted value nor start a new
  // key line.
  for (char c : p.string())
    if (c != '"' && c != '\n' && c != '\r') text += c;
  while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
  return text;
}

}  // namespace

std::string install_record_text(const std::filesystem::path& install, const std::filesystem::path& executable,
                                const std::vector<std::filesystem::path>& shortcuts) {
  const std::string folder = clean(install);
  const std::string uninstaller = "\"" + clean(install / "uninstall.sh") + "\"";
  std::string text = "[Brimvale]\n";
  text += "InstallLocation=" + folder + "\n";
  text += "UninstallString=" + uninstaller + "\n";
  text += "DisplayIcon=\"" + clean(executable) + "\"\n";
  text += "QuietUninstallString=" + uninstaller + " --quiet\n";
  for (const auto& s : shortcuts) text += "Shortcut=" + clean(s) + "\n";
  return text;
}

std::filesystem::path install_record_path() { return platform::config_dir() / "brimvale" / "install.ini"; }

}  // namespace brimvale
