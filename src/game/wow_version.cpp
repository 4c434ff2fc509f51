/*
 * Decides whether a file is a game client executable and reads its version. check_wow_version
 * ignores blank input and accepts only regular files with an .exe extension. It reads at most 512
 * MiB and scans the bytes only when they start with "MZ". The product name or description must
 * mention the game, and the parent folder must hold a Data, Interface or WTF subfolder. The
 * version is ProductVersion, or FileVersion when ProductVersion is empty after cleaning.
 */
#include "game/wow_version.h"
#include "fs/file_io.h"

#include "fs/paths.h"
#include "util/strings.h"

#include <filesystem>

namespace brimvale {

namespace fs = std::filesystem;

namespace {

// Limits how many code units one value can take, so a missing terminator cannot pull in a long run
// of the file.
constexpr size_t kMaxUnits = 100;

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string decode_utf16_lossy(const std::u16string& units) {
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    // A high surrogate followed by a low one combines into one code point. For example, D83D DE00
    // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and both units are consumed.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      util::append_utf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      util::append_utf8(out, 0xFFFD);
    } else {
      util::append_utf8(out, u);
    }
  }
  return out;
}

bool has_exe_extension(const fs::path& p) {
  const std::string ext = p.extension().string();  // ".exe"
  // The length and UTF-8 checks come before the case-insensitive compare, because the extension of
  // a native path may hold bytes that are not UTF-8.
  return ext.size() == 4 && util::is_valid_utf8(ext) && util::equals_ci(ext, ".exe");
}

}  // namespace

std::string read_version_string(std::string_view bytes, std::string_view key) {
  std::string pattern;
  // Each key character is followed by a zero byte, which is the UTF-16LE form of an ASCII key. For
  // example, "Ab" becomes 'A',0,'b',0.
  for (char c : key) {
    pattern.push_back(c);
    pattern.push_back('\0');
  }
  const size_t found = bytes.find(pattern);
  if (found == std::string_view::npos) return "";
  size_t pos = found + pattern.size();
  while (pos + 1 < bytes.size() && bytes[pos] == '\0' && bytes[pos + 1] == '\0') pos += 2;
  std::u16string units;
  while (pos + 1 < bytes.size() && units.size() < kMaxUnits) {
    const auto lo = static_cast<unsigned char>(bytes[pos]);
    const auto hi = static_cast<unsigned char>(bytes[pos + 1]);
    // Little-endian: the low byte comes first. For example, bytes 0x31 0x00 give the unit 0x0031.
    const auto unit = static_cast<char16_t>(lo | (hi << 8));
    if (unit == 0) break;
    units.push_back(unit);
    pos += 2;
  }
  return util::trim(decode_utf16_lossy(units));
}

bool is_wow_product(std::string_view text) { return util::contains(util::ascii_lower(text), "world of warcraft"); }

std::optional<std::string> clean_version(std::string_view text) {
  // Only the ends are trimmed, and commas anywhere become points. For example, " 3,3,5,12340 "
  // becomes "3.3.5.12340".
  std::string version = util::trim(util::replace_all(std::string(text), ",", "."));
  if (version.empty()) return std::nullopt;
  return version;
}

std::optional<std::string> check_wow_version(std::string_view file_path) {
  // Blank input gives nothing before path validation runs, so it never becomes a validation error.
  if (util::trim(file_path).empty()) return std::nullopt;
  const fs::path p = paths::from_text(paths::validate_input_path(file_path));
  std::error_code ec;
  if (!fs::is_regular_file(p, ec) || !has_exe_extension(p)) return std::nullopt;

  // Executables are larger than text files; still bounded, so a huge file cannot eat memory.
  constexpr std::uint64_t kMaxExecutableBytes = 512ull << 20;
  const std::string bytes = file_io::read_file(p, kMaxExecutableBytes);
  std::string product, description, product_version, file_version;
  // Without the "MZ" start, all four strings stay empty, and the product check below returns
  // nothing.
  if (bytes.size() >= 2 && bytes[0] == 'M' && bytes[1] == 'Z') {
    product = read_version_string(bytes, "ProductName");
    description = read_version_string(bytes, "FileDescription");
    product_version = read_version_string(bytes, "ProductVersion");
    file_version = read_version_string(bytes, "FileVersion");
  }
  if (!is_wow_product(product) && !is_wow_product(description)) return std::nullopt;

  const fs::path p_clean = paths::without_trailing_separators(p);
  if (!p_clean.has_relative_path()) return std::nullopt;
  const fs::path dir = p_clean.parent_path();
  if (!paths::find_child_dir_ci(dir, "Data") && !paths::find_child_dir_ci(dir, "Interface") &&
      !paths::find_child_dir_ci(dir, "WTF")) {
    return std::nullopt;
  }
  // ProductVersion is preferred. FileVersion is used only when ProductVersion cleans to empty.
  if (auto v = clean_version(product_version)) return v;
  return clean_version(file_version);
}

}  // namespace brimvale
