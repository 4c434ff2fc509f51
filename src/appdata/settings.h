#pragma once
#include "fs/user_data.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brimvale {

struct PersistentState {
  bool guestMode = false;
  std::optional<std::string> authBackendUrl;
  bool devMode = false;
  std::optional<std::string> language;
  bool setupCompleted = false;

  // Pretty JSON with the keys in their fixed order, no trailing line break.
  std::string to_text() const;
  // Throws CommandError IO_ERROR with the reader's message for non-JSON text, a repeated
  // key or a value of the wrong type. Missing keys take defaults; unknown keys are ignored.
  static PersistentState from_text(const std::string& text);
};

const std::vector<std::string>& supported_languages();

// `state.json` in the user data folder. Nothing is cached: every call reads the file anew.
class SettingsStore {
public:
  explicit SettingsStore(const UserData& user_data) : user_data_(user_data) {}

  PersistentState load() const;
  void save(const PersistentState& state) const;
  // Load, change, save. A failed load stops the change before anything is written.
  PersistentState update(const std::function<void(PersistentState&)>& change) const;

private:
  const UserData& user_data_;
};

}  // namespace brimvale
