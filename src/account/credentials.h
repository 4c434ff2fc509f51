#pragma once
#include "appdata/settings.h"
#include "fs/user_data.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace brimvale {

// The value a retrieve operation found, or why it found none.
struct Retrieved {
  std::optional<nlohmann::json> value;
  std::string error;
};

// Trims and removes every trailing "/".
std::string normalize_backend_url(const std::string& url);

// Everything that must survive a restart of a signed-in or guest user: the protected token,
// the user and guest objects, the guest flag and the device identifier.
class CredentialStore {
public:
  CredentialStore(const UserData& user_data, const SettingsStore& settings, std::string reference_backend_url)
      : user_data_(user_data), settings_(settings), reference_backend_url_(std::move(reference_backend_url)) {}

  void store_token(const std::string& token, const std::optional<std::string>& backend_url) const;
  // A token, or the reason there is none; also performs the sign-out after a backend change.
  Retrieved retrieve_token() const;
  void clear_token() const;

  void store_json(const std::string& file, const nlohmann::json& value) const;
  // Nothing when the file does not exist; IO_ERROR when it is not JSON.
  std::optional<nlohmann::json> retrieve_json(const std::string& file) const;
  void clear_file(const std::string& file) const;

  bool guest_mode() const;
  void set_guest_mode(bool guest) const;

  std::string get_or_create_uuid() const;
  void store_uuid(const std::string& uuid) const;

private:
  const UserData& user_data_;
  const SettingsStore& settings_;
  std::string reference_backend_url_;
};

inline constexpr const char* kTokenFile = "auth_token.dpapi";
inline constexpr const char* kUserFile = "user.json";
inline constexpr const char* kGuestSessionFile = "guest_session.json";
inline constexpr const char* kDeviceUuidFile = "device_uuid";

}  // namespace brimvale
