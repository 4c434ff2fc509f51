#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimvale {
class UserData;
}

namespace brimvale::game_files {

// Game-folder checks on raw text: validate_input_path (a relative path is INVALID_PATH), no
// allowed-roots check. Blank text answers false.
bool has_interface_folder(std::string_view raw);
bool has_addons_folder(std::string_view raw);
// Creates Interface/AddOns, reusing folders that exist in another letter case; only in a
// folder that directly holds a game client (paths::holds_game_client) or lies inside the
// user data folder, and never through a link that leads out of it (INVALID_PATH).
void ensure_addons_folder(std::string_view raw, const UserData& user_data);
// The AddOns folder of a game folder or of a file in it (e.g. the executable).
std::string resolve_addons_dir(std::string_view raw);

// Names of the sub-folders (no links, no internal entries), ascending byte order.
// A path that is not an existing folder lists as empty.
std::vector<std::string> list_folders(const std::filesystem::path& dir);
struct FolderListing {
  std::vector<std::string> files;
  std::vector<std::string> directories;
};
FolderListing list_files_and_folders(const std::filesystem::path& dir);

// Whole file as UTF-8 text; IO_ERROR when it is not valid UTF-8.
std::string read_utf8_file(const std::filesystem::path& path);

// Milliseconds since 1970 with the sub-millisecond fraction; nothing when the path is missing.
std::optional<double> mtime_ms(const std::filesystem::path& path);

// The archive name a downloaded ZIP may be saved under (last component, trimmed, checked).
std::string checked_zip_name(std::string_view file_name);

// Decodes a base64 payload (trimmed, canonical padding); IO_ERROR "Invalid base64 payload: ...".
std::string decode_base64_payload(std::string_view contents);

}  // namespace brimvale::game_files
