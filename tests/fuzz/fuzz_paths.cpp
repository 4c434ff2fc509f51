// The path policy's text functions in both styles, and the allowed-path check on disk.
// Input: a style byte, then a path, a line break and a folder name.
#include "errors/command_error.h"
#include "fs/paths.h"
#include "fs/user_data.h"
#include "fuzz_support.h"
#include "util/strings.h"

#include <fstream>

namespace {

namespace fs = std::filesystem;
namespace paths = brimvale::paths;
using brimvale::fuzz::require;
using paths::PathStyle;

// Splits on '/' (and also '\\' in Windows style) and reports whether any component is exactly
// "..". The loop runs to text.size() so the last component is checked too: "a/../b" gives true,
// "a/..b" gives false.
bool has_parent_component(std::string_view text, PathStyle style) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '/' || (style == PathStyle::Windows && text[i] == '\\')) {
      if (text.substr(start, i - start) == "..") return true;
      start = i + 1;
    }
  }
  return false;
}

// Any input must be a fixed point after one pass of each text transform. Only paths that
// validate_input_path accepts go on to the absoluteness and is_within checks.
void check_text(std::string_view path, std::string_view name, PathStyle style) {
  const std::string normal = paths::normalize_separators(path, style);
  require(paths::normalize_separators(normal, style) == normal, "normalising twice equals once", normal);
  const std::string completed = paths::complete_drive_root(path, style);
  require(paths::complete_drive_root(completed, style) == completed, "completing a drive root twice equals once");
  const std::string key = paths::path_key(path, style);
  require(paths::path_key(key, style) == key, "a key is its own key", key);

  std::string accepted;
  try {
    accepted = paths::validate_input_path(path, style);
  } catch (const brimvale::CommandError&) {
    return;
  }
  // White space inside surrounding quotes is kept, so only a normal form without white
  // space at its end reads back unchanged; validating it again trims that.
  require(paths::validate_input_path(accepted, style) == brimvale::util::trim(accepted),
          "validating a normal form keeps it", accepted);
  require(paths::is_absolute_path(accepted, style), "an accepted path is absolute", accepted);
  // A path with a `..` component is not within even itself, so the self-containment and child
  // checks below apply only to paths without one.
  if (has_parent_component(accepted, style)) {
    require(!paths::is_within(accepted, accepted, style), "a path with `..` lies within nothing", accepted);
    return;
  }
  require(paths::is_within(accepted, accepted, style), "a path lies within itself", accepted);
  if (paths::is_safe_folder_name(name, style)) {
    // The name is split in Windows style whatever the path style, so a `..` between backslashes
    // also counts.
    require(!has_parent_component(name, PathStyle::Windows), "a safe folder name has no `..`");
    const char separator = style == PathStyle::Windows ? '\\' : '/';
    const std::string joined = accepted + separator + std::string(name);
    require(paths::is_within(joined, accepted, style), "a safe folder name stays below its parent", joined);
  }
}

// Fixed disk state shared by every input: a user data store and a small game installation inside
// the sandbox.
struct Disk {
  brimvale::UserData user_data;
  fs::path game;
};

const Disk& disk() {
  // Built once per process by an immediately invoked lambda; dir() is called only for its effect,
  // before any input is checked.
  static const Disk d = [] {
    Disk made{{}, brimvale::fuzz::sandbox() / "game"};
    fs::create_directories(made.game / "Data");
    fs::create_directories(made.game / "Interface" / "AddOns");
    std::ofstream(made.game / "Wow.exe") << "client";
    (void)made.user_data.dir();
    return made;
  }();
  return d;
}

// Relative text is placed in the sandbox's game installation, so that most inputs reach the
// allowed roots.
void check_allowed(std::string_view raw) {
  const Disk& d = disk();
  // Relative text is joined under the game folder, so "Data/x" becomes "<sandbox>/game/Data/x";
  // empty text and text starting with '/' pass unchanged.
  const std::string text =
      !raw.empty() && raw.front() != '/' ? d.game.string() + "/" + std::string(raw) : std::string(raw);
  std::optional<paths::AllowedPath> allowed;
  try {
    allowed.emplace(paths::AllowedPath::check(text, d.user_data));
  } catch (const brimvale::CommandError&) {
    return;
  }
  require(!has_parent_component(allowed->text(), PathStyle::Posix), "an allowed path has no `..`", allowed->text());
  require(paths::is_within(allowed->text(), paths::path_text(allowed->root())), "an allowed path lies in its root",
          allowed->text());
  // Only checked when a game root is found for the allowed path.
  if (const auto root = paths::find_game_root(allowed->path())) {
    require(paths::is_within(allowed->text(), paths::path_text(*root)), "the game root is an ancestor",
            allowed->text());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  brimvale::fuzz::sandbox();
  // Only the low bit of the first byte picks the style: 0x01 gives Windows, 0x02 gives Posix.
  const PathStyle style = data[0] & 1 ? PathStyle::Windows : PathStyle::Posix;
  const std::string_view rest = brimvale::fuzz::as_text(data + 1, size - 1);
  const std::size_t line_end = rest.find('\n');
  const std::string_view path = rest.substr(0, line_end);
  // With no line break the whole rest is the path and the folder name is empty.
  const std::string_view name = line_end == std::string_view::npos ? "" : rest.substr(line_end + 1);
  check_text(path, name, style);
  // The on-disk check runs only for Posix-style input.
  if (style == PathStyle::Posix) check_allowed(path);
  return 0;
}
