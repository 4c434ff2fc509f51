#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The path checks and case-insensitive lookups that game launch, monitoring and the session
// history apply to a client executable.
namespace brimvale::game_exe_paths {

// The normalised form of a path from the page; throws the INVALID_PATH of the path policy.
std::filesystem::path checked_input(std::string_view raw);
// The same, or nothing when the text is not a usable path.
std::optional<std::filesystem::path> try_checked_input(std::string_view raw);
// checked_input, and the path must lie inside a game installation
// (INVALID_PATH "Path is not inside a World of Warcraft installation.") and not lead out of
// it through a link (paths::require_stays_inside).
std::filesystem::path checked_game_path(std::string_view raw);

// A game client the program may start or kill: checked_game_path, a file name ending in `.exe`
// (any case) with something before it (INVALID_PATH), and an existing regular file
// (NOT_FOUND "Executable file not found.").
std::filesystem::path checked_client_path(std::string_view raw);
// True when the file name ends in `.exe` (any case) and has something before it.
bool is_client_file_name(const std::filesystem::path& path);

// The child folder `name` of `dir` in whatever letter case it exists, else the plain join.
std::filesystem::path child_dir(const std::filesystem::path& dir, std::string_view name);
// The child file `name` of `dir` in whatever letter case it exists, else the plain join.
std::filesystem::path child_file(const std::filesystem::path& dir, std::string_view name);

}  // namespace brimvale::game_exe_paths
