/*
 * Reads and writes the persistent settings as state.json in the user data folder. from_text parses
 * strictly and reads each known key only when present, so missing keys keep their defaults and
 * wrongly typed ones raise an I/O CommandError naming the key. to_text writes the keys in a fixed
 * order, with absent optional strings as null. SettingsStore::update chains load, change and save.
 */
#include "appdata/settings.h"
#include "fs/file_io.h"

#include "errors/command_error.h"
#include "errors/os_error.h"
#include "util/json_strict.h"

#include <nlohmann/json.hpp>

namespace brimvale {

namespace {

constexpr const char* kStateFile = "state.json";

CommandError wrong_type(const char* key, const nlohmann::json& value, const char* expected) {
  // The value is shown as the message names its kind: "string \"x\"" for a string, "null", "map"
  // for an object, "sequence" for an array, otherwise its JSON text, such as true for a boolean
  // where a string was expected.
  std::string shown = value.is_string() ? "string " + value.dump() : value.is_null() ? "null" : value.dump();
  if (value.is_object()) shown = "map";
  if (value.is_array()) shown = "sequence";
  return CommandError::io(std::string("invalid type: ") + shown + ", expected " + expected + " for key `" + key + "`");
}

void read_bool(const nlohmann::json& j, const char* key, bool& out) {
  auto it = j.find(key);
  if (it == j.end()) return;
  if (!it->is_boolean()) throw wrong_type(key, *it, "a boolean");
  out = it->get<bool>();
}

void read_optional_string(const nlohmann::json& j, const char* key, std::optional<std::string>& out) {
  auto it = j.find(key);
  // null is accepted and leaves the option unset, matching how to_text writes an absent value.
  if (it == j.end() || it->is_null()) return;
  if (!it->is_string()) throw wrong_type(key, *it, "a string");
  out = it->get<std::string>();
}

}  // namespace

const std::vector<std::string>& supported_languages() {
  static const std::vector<std::string> codes{"en", "bg", "es", "pt", "de", "fr", "ru", "zh-cn", "tr", "pl"};
  return codes;
}

std::string PersistentState::to_text() const {
  nlohmann::ordered_json j;
  j["guestMode"] = guestMode;
  j["authBackendUrl"] = authBackendUrl ? nlohmann::ordered_json(*authBackendUrl) : nullptr;
  j["devMode"] = devMode;
  j["language"] = language ? nlohmann::ordered_json(*language) : nullptr;
  j["setupCompleted"] = setupCompleted;
  return util::dump_json(j, 2);
}

PersistentState PersistentState::from_text(const std::string& text) {
  nlohmann::json j;
  try {
    j = util::parse_json_strict(text);
  } catch (const std::exception& e) {
    throw CommandError::io(e.what());
  }
  // Top-level JSON that is not an object, such as an array, is refused before any key is read.
  if (!j.is_object()) throw CommandError::io("invalid type: expected struct PersistentState");
  PersistentState s;
  read_bool(j, "guestMode", s.guestMode);
  read_optional_string(j, "authBackendUrl", s.authBackendUrl);
  read_bool(j, "devMode", s.devMode);
  read_optional_string(j, "language", s.language);
  read_bool(j, "setupCompleted", s.setupCompleted);
  return s;
}

PersistentState SettingsStore::load() const {
  const auto path = user_data_.file(kStateFile);
  std::error_code ec;
  // A missing file, or one whose existence cannot be checked, yields the default state rather than
  // an error; a file that exists but cannot be parsed still throws.
  if (!std::filesystem::exists(path, ec) || ec) return {};
  return PersistentState::from_text(file_io::read_file(path));
}

void SettingsStore::save(const PersistentState& state) const {
  file_io::write_file_atomic(user_data_.file(kStateFile), state.to_text());
}

// The returned state is the one passed to save, and save is reached only if change returns
// normally.
PersistentState SettingsStore::update(const std::function<void(PersistentState&)>& change) const {
  PersistentState state = load();
  change(state);
  save(state);
  return state;
}

}  // namespace brimvale
