/*
 * Keeps play sessions as a JSON array in a GameSessions folder beside the client executable.
 * append_session and delete_session each load the whole history, change the vector and write it
 * back through save_sessions, which replaces the file atomically. load_sessions reads a missing
 * file as an empty history, and also a file that does not parse. When parsing, each entry may be
 * an object with all four keys or a four-value array in key order, but the file is always written
 * with objects in a fixed key order. A non-finite duration is written as null and read back as
 * NaN, both in the file and in session_to_json.
 */
#include "game/session_history.h"
#include "fs/file_io.h"

#include "errors/command_error.h"
#include "errors/os_error.h"
#include "fs/paths.h"
#include "util/json_strict.h"
#include "util/strings.h"
#include "util/time_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <stdexcept>

namespace brimvale {

namespace fs = std::filesystem;

namespace {

// Every object entry must hold all four of these names. The array form of an entry takes its
// values in this same order.
const char* const kKeys[] = {"startTime", "endTime", "durationMinutes", "realmlist"};

// The folder of a path, ignoring trailing separators; nothing for a root.
std::optional<fs::path> parent_folder(const fs::path& p) {
  // Trimming first lets "dir/game.exe/" resolve to "dir". A root such as "/" has no relative path,
  // and a bare "game.exe" has an empty parent, so both give nothing and sessions_file_for throws
  // INVALID_PATH for them.
  const fs::path trimmed = paths::without_trailing_separators(p);
  if (!trimmed.has_relative_path()) return std::nullopt;
  fs::path parent = trimmed.parent_path();
  if (parent.empty()) return std::nullopt;
  return parent;
}

std::string json_string(const std::string& s) {
  // Compact and not ASCII-escaped, so non-ASCII text stays UTF-8. With the replace handler,
  // invalid UTF-8 bytes become U+FFFD instead of throwing, so a stray byte in a realmlist cannot
  // make a save fail.
  return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Shortest text that reads back to the same value; non-finite values have no JSON form.
std::string json_number(double v) {
  if (!std::isfinite(v)) return "null";
  char buf[64];
  // Without a format argument, to_chars writes the shortest round-trip form. For example, 12.5
  // becomes "12.5". 64 bytes is more than any double needs.
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

std::string expect_string(const nlohmann::json& v, const char* key) {
  if (!v.is_string()) throw std::runtime_error(std::string("invalid type for `") + key + "`, expected a string");
  return v.get<std::string>();
}

double expect_number(const nlohmann::json& v) {
  // null is how a non-finite duration is written; it must read back rather than lose the file.
  if (v.is_null()) return std::numeric_limits<double>::quiet_NaN();
  if (!v.is_number()) throw std::runtime_error("invalid type for `durationMinutes`, expected a number");
  return v.get<double>();
}

PlaySession session_from_json(const nlohmann::json& item, std::size_t index) {
  PlaySession s;
  if (item.is_object()) {
    for (const char* key : kKeys) {
      // Every key is checked for presence before any type is checked, so an entry missing one
      // field reports the missing field first. Extra keys are ignored.
      if (!item.contains(key))
        throw std::runtime_error("missing field `" + std::string(key) + "` in entry " + std::to_string(index));
    }
    s.start_time = expect_string(item.at("startTime"), "startTime");
    s.end_time = expect_string(item.at("endTime"), "endTime");
    s.duration_minutes = expect_number(item.at("durationMinutes"));
    s.realmlist = expect_string(item.at("realmlist"), "realmlist");
  } else if (item.is_array()) {
    if (item.size() != 4) throw std::runtime_error("entry " + std::to_string(index) + " must hold 4 values");
    s.start_time = expect_string(item[0], "startTime");
    s.end_time = expect_string(item[1], "endTime");
    s.duration_minutes = expect_number(item[2]);
    s.realmlist = expect_string(item[3], "realmlist");
  } else {
    throw std::runtime_error("entry " + std::to_string(index) + " is not a session");
  }
  return s;
}

}  // namespace

std::string format_session_time(std::chrono::system_clock::time_point t) {
  // The default time_point is the system_clock epoch. An earlier time is clamped to it rather than
  // formatted as a negative date.
  if (t < std::chrono::system_clock::time_point{}) t = std::chrono::system_clock::time_point{};
  return util::format_utc(t, 'T') + ".000Z";
}

fs::path sessions_file_for(const fs::path& exe) {
  const auto folder = parent_folder(exe);
  if (!folder) throw CommandError::invalid_path("Executable path has no parent directory.");
  const fs::path dir = *folder / "GameSessions";
  std::error_code ec;
  // create_directories succeeds when the folder already exists. Only a real failure reaches the
  // throw.
  fs::create_directories(dir, ec);
  if (ec) throw os_error(ec);
  return dir / "sessions.json";
}

std::string serialize_sessions(const std::vector<PlaySession>& sessions) {
  // An empty history is written as "[]" instead of "[" followed by a blank line and "]".
  if (sessions.empty()) return "[]";
  std::string out = "[";
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    const auto& s = sessions[i];
    out += i == 0 ? "\n" : ",\n";
    out += "  {\n";
    out += "    \"startTime\": " + json_string(s.start_time) + ",\n";
    out += "    \"endTime\": " + json_string(s.end_time) + ",\n";
    out += "    \"durationMinutes\": " + json_number(s.duration_minutes) + ",\n";
    out += "    \"realmlist\": " + json_string(s.realmlist) + "\n";
    out += "  }";
  }
  out += "\n]";
  return out;
}

std::vector<PlaySession> parse_sessions(std::string_view text) {
  const nlohmann::json doc = util::parse_json_strict(text);
  if (!doc.is_array()) throw std::runtime_error("expected an array of sessions");
  std::vector<PlaySession> out;
  out.reserve(doc.size());
  for (std::size_t i = 0; i < doc.size(); ++i) out.push_back(session_from_json(doc[i], i));
  return out;
}

std::vector<PlaySession> load_sessions(const fs::path& exe) {
  const fs::path file = sessions_file_for(exe);
  std::error_code ec;
  // A missing file, a directory, or a status error all read as an empty history, without any
  // attempt to read the path.
  if (!fs::is_regular_file(file, ec)) return {};
  const std::string text = file_io::read_file(file);
  // Invalid UTF-8 throws instead of being read as empty. Because of this, append_session saves
  // nothing, and the file is kept.
  if (!util::is_valid_utf8(text)) throw CommandError::io("stream did not contain valid UTF-8");
  try {
    return parse_sessions(text);
  } catch (const std::exception& e) {
    std::cerr << "[Brimvale] Failed to parse sessions file: " << e.what() << "\n";
    // An empty result here means the next append or delete replaces the unparsable file with only
    // the new history.
    return {};
  }
}

void save_sessions(const fs::path& exe, const std::vector<PlaySession>& sessions) {
  file_io::write_file_atomic(sessions_file_for(exe), serialize_sessions(sessions));
}

void append_session(const fs::path& exe, const PlaySession& session) {
  auto sessions = load_sessions(exe);
  sessions.push_back(session);
  save_sessions(exe, sessions);
}

std::vector<PlaySession> delete_session(const fs::path& exe, std::uint64_t index) {
  auto sessions = load_sessions(exe);
  // An index past the end saves nothing and returns the loaded history unchanged.
  if (index < sessions.size()) {
    sessions.erase(sessions.begin() + static_cast<std::ptrdiff_t>(index));
    save_sessions(exe, sessions);
  }
  return sessions;
}

nlohmann::ordered_json session_to_json(const PlaySession& s) {
  nlohmann::ordered_json j;
  j["startTime"] = s.start_time;
  j["endTime"] = s.end_time;
  if (std::isfinite(s.duration_minutes)) {
    j["durationMinutes"] = s.duration_minutes;
  } else {
    j["durationMinutes"] = nullptr;
  }
  j["realmlist"] = s.realmlist;
  return j;
}

nlohmann::ordered_json sessions_to_json(const std::vector<PlaySession>& sessions) {
  auto arr = nlohmann::ordered_json::array();
  for (const auto& s : sessions) arr.push_back(session_to_json(s));
  return arr;
}

}  // namespace brimvale
