/*
 * Answers the page's questions about a game folder: whether Interface and AddOns exist, where
 * AddOns lies, what a folder holds and when a file changed. It also creates Interface/AddOns and
 * checks downloaded ZIP names and base64 payloads. Folder text from the page passes
 * paths::validate_input_path first. The case-insensitive lookups of paths reuse a folder that
 * already exists in another letter case.
 */
#include "game/game_files.h"
#include "fs/file_io.h"

#include "errors/command_error.h"
#include "errors/os_error.h"
#include "fs/paths.h"
#include "fs/user_data.h"
#include "util/base64.h"
#include "util/strings.h"

#include <algorithm>
#include <chrono>

namespace brimvale::game_files {

namespace fs = std::filesystem;

namespace {

// The error code is swallowed, so a missing or unreadable path counts as not a folder.
bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

CommandError game_dir_required() { return CommandError::invalid_path("Game directory is required."); }

// The page's folder text as a checked absolute path (INVALID_PATH otherwise); blank text
// keeps its own message.
fs::path checked_dir(std::string_view raw) {
  if (util::trim(raw).empty()) throw game_dir_required();
  return paths::from_text(paths::validate_input_path(raw));
}

template <typename Keep>
std::vector<std::string> sorted_names(const fs::path& dir, Keep keep) {
  std::vector<std::string> names;
  std::error_code ec;
  if (!is_dir(dir)) return names;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    // Links are skipped whatever they point to; a failed check reports false and the entry is
    // kept.
    if (it->is_symlink(type_ec)) continue;
    const std::string name = paths::path_text(it->path().filename());
    if (paths::is_internal_entry_name(name)) continue;
    if (keep(*it)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool entry_is_dir(const fs::directory_entry& e) {
  std::error_code ec;
  return e.is_directory(ec);
}

}  // namespace

bool has_interface_folder(std::string_view raw) {
  if (util::trim(raw).empty()) return false;
  return paths::find_child_dir_ci(paths::from_text(paths::validate_input_path(raw)), paths::kInterfaceDirName)
      .has_value();
}

bool has_addons_folder(std::string_view raw) {
  if (util::trim(raw).empty()) return false;
  auto interface =
      paths::find_child_dir_ci(paths::from_text(paths::validate_input_path(raw)), paths::kInterfaceDirName);
  // A missing Interface answers false without looking for AddOns.
  return interface && paths::find_child_dir_ci(*interface, paths::kAddOnsDirName);
}

void ensure_addons_folder(std::string_view raw, const UserData& user_data) {
  const fs::path game = checked_dir(raw);
  if (!is_dir(game)) throw CommandError::io("Game directory does not exist.");
  // A new Interface folder would make any folder a game installation for every file
  // command, so folders are made only where a game client already is, or in our own data.
  const fs::path data_dir = user_data.dir();
  // A game folder inside the user data folder takes the data folder as its containment root and
  // skips the game-client check; anywhere else the game folder itself is the root.
  const fs::path root = paths::is_within(paths::path_text(game), paths::path_text(data_dir)) ? data_dir : game;
  if (root == game && !paths::holds_game_client(game)) {
    throw CommandError::invalid_path("The folder holds no game client (a file ending in .exe).");
  }
  // Checked before anything is created, so a link that leads out gives INVALID_PATH with nothing
  // written.
  paths::require_stays_inside(paths::addons_dir_for_game(game), root);
  const fs::path interface = paths::child_dir_or_join(game, paths::kInterfaceDirName);
  std::error_code ec;
  fs::create_directories(interface, ec);
  if (ec) throw CommandError::io("Could not create the Interface folder: " + ec.message());
  const fs::path addons = paths::child_dir_or_join(interface, paths::kAddOnsDirName);
  fs::create_directories(addons, ec);
  if (ec) throw CommandError::io("Could not create the Interface/AddOns folder: " + ec.message());
}

std::string resolve_addons_dir(std::string_view raw) {
  fs::path dir = paths::without_trailing_separators(checked_dir(raw));
  std::error_code ec;
  // A regular file, such as the client, stands for its folder; a path named *.exe that is not a
  // file is treated the same, so /games/wow/Wow.exe gives the AddOns of /games/wow.
  if (fs::is_regular_file(dir, ec)) {
    if (!dir.has_relative_path() || dir.parent_path().empty()) throw CommandError::invalid_path("Invalid game path.");
    dir = dir.parent_path();
  } else if (util::ascii_lower(paths::path_text(dir.filename())).ends_with(".exe") && !dir.parent_path().empty()) {
    dir = dir.parent_path();
  }
  return paths::path_text(paths::addons_dir_for_game(dir));
}

std::vector<std::string> list_folders(const fs::path& dir) { return sorted_names(dir, entry_is_dir); }

FolderListing list_files_and_folders(const fs::path& dir) {
  // Two separate passes over the folder; an entry whose type cannot be read counts as a file.
  return {sorted_names(dir, [](const fs::directory_entry& e) { return !entry_is_dir(e); }),
          sorted_names(dir, entry_is_dir)};
}

std::string read_utf8_file(const fs::path& path) {
  std::string text = file_io::read_file(path);
  if (!util::is_valid_utf8(text)) throw CommandError::io("stream did not contain valid UTF-8");
  return text;
}

std::optional<double> mtime_ms(const fs::path& path) {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (ec || !fs::exists(status)) {
    // A missing path answers nothing whether or not status set an error code; any other status
    // error is thrown.
    if (!ec || ec == std::errc::no_such_file_or_directory) return std::nullopt;
    throw os_error(ec);
  }
  const auto written = fs::last_write_time(path, ec);
  if (ec) throw os_error(ec);
  const auto since_epoch = std::chrono::file_clock::to_sys(written).time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  // Times before 1970 clamp to 0.
  if (ns < 0) return 0.0;
  // Whole milliseconds and the remainder are kept apart for precision: 1500000123 ns gives 1500 +
  // 0.000123 = 1500.000123 ms.
  return static_cast<double>(ns / 1000000) + static_cast<double>(ns % 1000000) / 1e6;
}

std::string checked_zip_name(std::string_view file_name) {
  const size_t cut = file_name.find_last_of("/\\");
  const std::string name = util::trim(cut == std::string_view::npos ? file_name : file_name.substr(cut + 1));
  if (name.empty() || name.find("..") != std::string::npos) throw CommandError::invalid_path("Invalid ZIP file name.");
  if (!util::ascii_lower(name).ends_with(".zip")) throw CommandError::invalid_path("Only .zip archives can be saved.");
  // Only ASCII letters, digits, '-', '.' and '_' pass, so spaces and non-ASCII names are refused.
  const bool clean = std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
  });
  if (!clean) throw CommandError::invalid_path("ZIP file name contains invalid characters.");
  return name;
}

std::string decode_base64_payload(std::string_view contents) {
  const std::string trimmed = util::trim(contents);
  auto bytes = util::base64_decode(trimmed);
  if (!bytes) throw CommandError::io("Invalid base64 payload: Invalid symbol, offset or padding.");
  return *bytes;
}

}  // namespace brimvale::game_files
