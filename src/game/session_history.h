#pragma once
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace brimvale {

// One recorded play session.
struct PlaySession {
  std::string start_time;  // UTC time stamp, see format_session_time
  std::string end_time;
  double duration_minutes = 0;  // rounded to two decimals
  std::string realmlist;
};

// "YYYY-MM-DDTHH:MM:SS.000Z" in UTC; times before 1970 are written as the epoch.
std::string format_session_time(std::chrono::system_clock::time_point t);

// The history file of a client executable: GameSessions/sessions.json beside it. The folder
// is created when missing. Throws CommandError: INVALID_PATH when the executable has no
// parent folder, the OS conversion when the folder cannot be created.
std::filesystem::path sessions_file_for(const std::filesystem::path& exe);

// Reads the history of `exe`. A missing file is an empty history; a file that is not a
// valid history is reported on standard error and read as empty (it is left in place until
// the next save). Throws CommandError when the file cannot be read.
std::vector<PlaySession> load_sessions(const std::filesystem::path& exe);
// Replaces the history of `exe` atomically. Throws CommandError on failure.
void save_sessions(const std::filesystem::path& exe, const std::vector<PlaySession>& sessions);
// Loads, appends and saves; nothing is saved when loading fails.
void append_session(const std::filesystem::path& exe, const PlaySession& session);
// Removes entry `index` when it exists and saves; returns the resulting history.
std::vector<PlaySession> delete_session(const std::filesystem::path& exe, std::uint64_t index);

// The file format: a pretty-printed array, two-space indent, no final newline.
std::string serialize_sessions(const std::vector<PlaySession>& sessions);
// Throws std::runtime_error with the reason when `text` is not a valid history.
std::vector<PlaySession> parse_sessions(std::string_view text);

nlohmann::ordered_json session_to_json(const PlaySession& session);
nlohmann::ordered_json sessions_to_json(const std::vector<PlaySession>& sessions);

}  // namespace brimvale
