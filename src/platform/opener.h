#pragma once
#include <filesystem>
#include <string>

namespace brimvale::platform {

// Each throws std::runtime_error with the system's text when the desktop refuses.

// Opens a URL with the user's default handler for its scheme (the browser for http/https).
void open_uri_with_default_app(const std::string& uri);
// Opens a file or folder with its default program.
void open_path_with_default_app(const std::filesystem::path& path);
// Shows the item selected in the file manager; falls back to opening its parent folder.
void reveal_in_file_manager(const std::filesystem::path& path);

}  // namespace brimvale::platform
