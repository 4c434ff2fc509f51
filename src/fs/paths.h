#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Path policy for everything the page asks the core to touch: text checks on raw path
// arguments, the allowed roots (game installations and the user data folder), how a game
// installation is recognised, and the program's reserved entry names.
//
// Failing checks throw CommandError with code INVALID_PATH and a fixed message; nothing on
// disk is touched before a check has passed (resolving the user data folder may create it).

namespace brimvale {
class UserData;
}

namespace brimvale::paths {

// Windows text: `\` separators, drive letters and UNC. POSIX text: `/` separators,
// absolute means a leading `/`. The text functions work in either style so that both can
// be checked anywhere; the file-system functions use the host's.
enum class PathStyle { Windows, Posix };
#ifdef _WIN32
inline constexpr PathStyle kHostPathStyle = PathStyle::Windows;
#else
inline constexpr PathStyle kHostPathStyle = PathStyle::Posix;
#endif

// Entries of the program inside game installations.
inline constexpr std::string_view kInterfaceDirName = "Interface";
inline constexpr std::string_view kAddOnsDirName = "AddOns";
inline constexpr std::string_view kUndoRootName = ".brimvale-undo";
inline constexpr std::string_view kClassicDirName = ".brimvale-classic";
inline constexpr std::string_view kModsDirName = ".brimvale-mods";
inline constexpr std::string_view kTrashPrefix = ".__brimvale_trash__";
inline constexpr std::string_view kWriteTestPrefix = ".__brimvale_writetest_";

// ---- Text functions -------------------------------------------------------------------

// Windows: `/` becomes `\` and runs of `\` collapse, except that a leading `\\` (UNC)
// stays. POSIX: runs of `/` collapse. A trailing separator is kept.
std::string normalize_separators(std::string_view text, PathStyle style = kHostPathStyle);

// Windows: `X:` becomes `X:\`, `X:rest` becomes `X:\rest`. POSIX: unchanged.
std::string complete_drive_root(std::string_view text, PathStyle style = kHostPathStyle);

// For text already passed through normalize_separators.
bool is_absolute_path(std::string_view text, PathStyle style = kHostPathStyle);

// Trims white space and surrounding quotes, rejects empty text, URLs and shell/line-break
// characters, completes a drive root, normalises separators and requires an absolute path.
// Returns the normal form; throws CommandError INVALID_PATH.
std::string validate_input_path(std::string_view raw, PathStyle style = kHostPathStyle);

// Comparison key: normal form with `/` separators and no trailing separator. Windows keys
// are lower-cased in ASCII (case-insensitive file systems); POSIX keys keep their case.
std::string path_key(std::string_view path, PathStyle style = kHostPathStyle);

// True when `child` is `root` or lies below it by key. Any `..` component in either path
// makes the answer false.
bool is_within(std::string_view child, std::string_view root, PathStyle style = kHostPathStyle);

// An addon folder name the page may hand in: not empty, no leading `.`, no NUL, no `..`,
// no `/` or `\` (both are refused in either style).
bool is_safe_folder_name(std::string_view name, PathStyle style = kHostPathStyle);

// Trash and write-test names (exact prefix) and the reserved folders (any ASCII case):
// listings made for the page leave these out.
bool is_internal_entry_name(std::string_view name, PathStyle style = kHostPathStyle);

// A path as UTF-8 text; bytes that are not valid UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);
// UTF-8 text as a path (the inverse of path_text for valid text).
std::filesystem::path from_text(std::string_view utf8);

// ---- File-system functions (host style) -----------------------------------------------

// A path that passed the allowed-roots check. Only check() makes one, so code that takes an
// AllowedPath cannot be handed a path the page sent unchecked.
class AllowedPath {
public:
  // validate_input_path, then the path must lie inside a game installation or inside the
  // user data folder (resolved, and created when missing). Paths with a `..` component are
  // refused: their ancestors on disk are not the ancestors in the text.
  static AllowedPath check(std::string_view raw, const UserData& user_data);

  const std::filesystem::path& path() const { return path_; }
  operator const std::filesystem::path&() const { return path_; }
  // The normal form of validate_input_path, as messages quote it.
  const std::string& text() const { return text_; }

private:
  explicit AllowedPath(std::string text) : text_(std::move(text)), path_(from_text(text_)) {}

  std::string text_;
  std::filesystem::path path_;
};

// First entry of `dir` whose name equals `name` ignoring ASCII case and is a directory
// (resp. regular file); the exact spelling wins when it exists. Falls back to `dir / name`.
std::optional<std::filesystem::path> find_child_dir_ci(const std::filesystem::path& dir, std::string_view name);
std::optional<std::filesystem::path> find_child_file_ci(const std::filesystem::path& dir, std::string_view name);
// What find_child_dir_ci finds, else `dir / name` (which may not exist).
std::filesystem::path child_dir_or_join(const std::filesystem::path& dir, std::string_view name);

// Nearest directory, from `path` (or its parent when `path` is a file) upward, that holds a
// `Data`, `Interface` or `WTF` folder. Nothing for paths with a `..` component.
std::optional<std::filesystem::path> find_game_root(const std::filesystem::path& path);
// Throws INVALID_PATH "Path is not inside a World of Warcraft installation."
std::filesystem::path require_game_root(const std::filesystem::path& path);

// <game>/Interface/AddOns, reusing existing folders in any letter case; need not exist.
std::filesystem::path addons_dir_for_game(const std::filesystem::path& game_dir);
// The path must end in Interface/AddOns and lie in a game installation; returned unchanged.
std::filesystem::path validate_addons_dir(const std::filesystem::path& path);
// <AddOns parent>/.brimvale-undo (not created here).
std::filesystem::path undo_root_for(const std::filesystem::path& addons_dir);

// `path` without trailing separators (the root itself stays as it is).
std::filesystem::path without_trailing_separators(const std::filesystem::path& path);

}  // namespace brimvale::paths
