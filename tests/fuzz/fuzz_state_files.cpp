// The readers of the state files a crash or another program may have damaged: settings,
// play sessions and the credential files. Input: a selector byte, then the file's bytes.
// Whatever parses must survive a write and a read unchanged.
#include "account/credentials.h"
#include "appdata/settings.h"
#include "errors/command_error.h"
#include "fs/user_data.h"
#include "fuzz_support.h"
#include "game/session_history.h"

#include <cmath>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using brimvale::fuzz::require;

void write_bytes(const fs::path& path, std::string_view bytes) {
  // Binary mode keeps the bytes untranslated, and truncation drops any longer content left by a
  // previous input.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Compares only these five fields; a field left out here is not covered by the round-trip check.
bool same(const brimvale::PersistentState& a, const brimvale::PersistentState& b) {
  return a.guestMode == b.guestMode && a.authBackendUrl == b.authBackendUrl && a.devMode == b.devMode &&
         a.language == b.language && a.setupCompleted == b.setupCompleted;
}

bool same(const brimvale::PlaySession& a, const brimvale::PlaySession& b) {
  // NaN never equals itself, so two NaN durations count as the same; without this a NaN duration
  // would break the round trip.
  const bool same_duration =
      a.duration_minutes == b.duration_minutes || (std::isnan(a.duration_minutes) && std::isnan(b.duration_minutes));
  return a.start_time == b.start_time && a.end_time == b.end_time && same_duration && a.realmlist == b.realmlist;
}

void check_settings(std::string_view text) {
  brimvale::PersistentState state;
  try {
    state = brimvale::PersistentState::from_text(std::string(text));
  } catch (const brimvale::CommandError&) {
    return;
  }
  // The second read is compared with the first read, not the written text with the input, so
  // formatting may differ from the input.
  const std::string written = state.to_text();
  require(same(brimvale::PersistentState::from_text(written), state), "settings read back as written", written);
}

void check_sessions(std::string_view text) {
  std::vector<brimvale::PlaySession> sessions;
  try {
    sessions = brimvale::parse_sessions(text);
  } catch (const std::exception&) {
    return;
  }
  const std::string written = brimvale::serialize_sessions(sessions);
  const auto again = brimvale::parse_sessions(written);
  require(again.size() == sessions.size(), "every session reads back", written);
  for (std::size_t i = 0; i < again.size(); ++i) require(same(again[i], sessions[i]), "sessions read back", written);
  (void)brimvale::sessions_to_json(sessions).dump();
}

// Members are built in declaration order: settings needs user_data and credentials needs both, so
// this order must stay.
struct Stores {
  brimvale::UserData user_data;
  brimvale::SettingsStore settings{user_data};
  brimvale::CredentialStore credentials{user_data, settings, "https://service.invalid/"};
};

void check_credential_file(std::uint8_t which, std::string_view bytes) {
  // Built once and reused; the folder is emptied before each input so files from earlier inputs
  // cannot affect this one.
  static Stores stores;
  const fs::path dir = stores.user_data.dir();
  brimvale::fuzz::clear_dir(dir);
  // Cases 0 to 4 cover state.json, the token, the user file, the guest session file and the device
  // identifier. A first byte of 5 picks this function (5 % 3 == 2) with which = 1, the token file.
  switch (which % 5) {
    case 0: {
      write_bytes(dir / "state.json", bytes);
      try {
        (void)stores.settings.load();
      } catch (const brimvale::CommandError&) {
      }
      break;
    }
    case 1:
      write_bytes(dir / brimvale::kTokenFile, bytes);
      try {
        (void)stores.credentials.retrieve_token();
      } catch (const brimvale::CommandError&) {
      }
      break;
    case 2:
    case 3: {
      const char* file = which % 5 == 2 ? brimvale::kUserFile : brimvale::kGuestSessionFile;
      write_bytes(dir / file, bytes);
      std::optional<nlohmann::json> value;
      try {
        value = stores.credentials.retrieve_json(file);
      } catch (const brimvale::CommandError&) {
        return;
      }
      // The file was just written, so an empty optional would mean a present file was read as
      // absent.
      require(value.has_value(), "a present file is read");
      stores.credentials.store_json(file, *value);
      require(stores.credentials.retrieve_json(file) == value, "a profile reads back as stored");
      break;
    }
    default: {
      write_bytes(dir / brimvale::kDeviceUuidFile, bytes);
      try {
        const std::string uuid = stores.credentials.get_or_create_uuid();
        require(!uuid.empty(), "a device identifier is never empty");
        // A second call must return the same identifier, whether the first read the fuzzed file or
        // made a new one.
        require(stores.credentials.get_or_create_uuid() == uuid, "the device identifier is stable");
      } catch (const brimvale::CommandError&) {
      }
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  brimvale::fuzz::sandbox();
  const std::string_view text = brimvale::fuzz::as_text(data + 1, size - 1);
  // The first byte selects the reader; the rest is the file's content.
  switch (data[0] % 3) {
    case 0: check_settings(text); break;
    case 1: check_sessions(text); break;
    default: check_credential_file(static_cast<std::uint8_t>(data[0] / 3), text); break;
  }
  return 0;
}
