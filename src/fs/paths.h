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

// The longest path the page may hand in, in bytes and in components. Longer paths are refused
// before any file-system work: walking up thousands of components costs quadratic time.
inline constexpr std::size_t kMaxPathBytes = 32767;
inline constexpr std::size_t kMaxPathComponents = 4096;

// Trims white space and surrounding quotes, rejects empty text, URLs, shell/line-break
// characters and paths past the limits above, completes a drive root, normalises separators
// and requires an absolute path. Returns the normal form; throws CommandError INVALID_PATH.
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

// Where `path` leads on disk: every link followed (a dangling one too, and the last
// component's), `.` and `..` resolved; from the first component that does not exist on, the
// rest is kept as text. Nothing for a relative path, a link loop or more than 40 links.
std::optional<std::filesystem::path> resolve_on_disk(const std::filesystem::path& path);

// How a command treats the item a path names when that item is a link.
enum class FinalLink {
  Follows,       // reads, writes, listings, copies: the link's target must stay inside too
  RemovedItself  // removals: only the link goes, so where it leads does not matter
};

// The real-path rule for a path inside the allowed root `root`: where the parent of `path`
// leads on disk must lie inside where `root` leads (a root reached through a link stays
// usable), and so must where `path` itself leads unless `rule` is RemovedItself. `root`
// itself always passes. Throws INVALID_PATH "Path leads outside the allowed directories
// through a link."
void require_stays_inside(const std::filesystem::path& path, const std::filesystem::path& root,
                          FinalLink rule = FinalLink::Follows);

// A path that passed the allowed-roots check. Only check() makes one, so code that takes an
// AllowedPath cannot be handed a path the page sent unchecked.
class AllowedPath {
public:
  // validate_input_path, then the path must lie inside a game installation or inside the
  // user data folder (resolved, and created when missing), and pass require_stays_inside
  // for that root. Paths with a `..` component are refused: their ancestors on disk are not
  // the ancestors in the text.
  static AllowedPath check(std::string_view raw, const UserData& user_data, FinalLink rule = FinalLink::Follows);

  const std::filesystem::path& path() const { return path_; }
  operator const std::filesystem::path&() const { return path_; }
  // The normal form of validate_input_path, as messages quote it.
  const std::string& text() const { return text_; }
  // The allowed root the path lies in (the nearest game installation, else the user data
  // folder), as text names it.
  const std::filesystem::path& root() const { return root_; }
  // True when the path names its allowed root itself.
  bool is_root() const;

private:
  AllowedPath(std::string text, std::filesystem::path root)
      : text_(std::move(text)), path_(from_text(text_)), root_(std::move(root)) {}

  std::string text_;
  std::filesystem::path path_;
  std::filesystem::path root_;
};

// First entry of `dir` whose name equals `name` ignoring ASCII case and is a directory
// (resp. regular file); the exact spelling wins when it exists. Falls back to `dir / name`.
std::optional<std::filesystem::path> find_child_dir_ci(const std::filesystem::path& dir, std::string_view name);
std::optional<std::filesystem::path> find_child_file_ci(const std::filesystem::path& dir, std::string_view name);
// What find_child_dir_ci finds, else `dir / name` (which may not exist).
std::filesystem::path child_dir_or_join(const std::filesystem::path& dir, std::string_view name);

// True when `dir` directly holds a game client: a regular file (or a link to one) whose name
// ends in `.exe` in any letter case and has something before it.
bool holds_game_client(const std::filesystem::path& dir);
// True when `dir` is a game installation: a `Data`, `Interface` or `WTF` folder (any case)
// and a game client directly in it. The marker folders alone are common outside games (a
// home folder with `data`), so they never make a root on their own; a drive or file-system
// root is a game installation only when it holds both as well.
bool is_game_root(const std::filesystem::path& dir);

// Nearest directory, from `path` (or its parent when `path` is a file) upward, that is a
// game installation (is_game_root). Nothing for paths with a `..` component.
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
