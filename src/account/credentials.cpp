/*
 * Keeps a signed-in or guest session on disk under the user data folder: the token sealed by the
 * platform secret protection and written owner-only, JSON profile files, the guest flag and a
 * device identifier. The backend URL a token was stored with goes into the shared settings.
 * retrieve_token compares that URL with the reference URL given at construction and deletes the
 * token and user profile when they differ. The token file and the settings are two separate
 * writes.
 */
#include "account/credentials.h"
#include "fs/file_io.h"

#include "errors/command_error.h"
#include "errors/os_error.h"
#include "platform/secret_protection.h"
#include "util/json_strict.h"
#include "util/strings.h"
#include "util/uuid.h"

namespace brimvale {

namespace {

// Uses the error_code overload, so a path whose status cannot be read counts as absent instead of
// throwing.
bool file_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// Deletes a file when present; reports failures as the OS conversion.
void remove_if_present(const std::filesystem::path& path) {
  // std::filesystem::remove returns without error when the file is already gone, so only a real
  // failure, such as a permission error, sets ec.
  std::error_code ec;
  std::filesystem::remove(path, ec);
  if (ec) throw os_error(ec);
}

// Creates missing parent folders first, then passes owner_only through to file_io::write_file.
void write_creating_parent(const std::filesystem::path& path, std::string_view bytes, bool owner_only = false) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) throw os_error(ec);
  file_io::write_file(path, bytes, owner_only);
}

}  // namespace

// Example: "  host/api//  " trims to "host/api//" and then loses both slashes, giving "host/api";
// an input of only slashes ends empty.
std::string normalize_backend_url(const std::string& url) {
  std::string out = util::trim(url);
  while (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

void CredentialStore::store_token(const std::string& token, const std::optional<std::string>& backend_url) const {
  // Whitespace is dropped before sealing, so an all-blank token is rejected as INVALID_TOKEN.
  const std::string trimmed = util::trim(token);
  if (trimmed.empty()) throw CommandError("INVALID_TOKEN", "Authentication token is required.");
  const auto path = user_data_.file(kTokenFile);
  auto sealed = platform::protect_secret(trimmed);
  if (!sealed) throw CommandError("ENCRYPTION_FAILED", "Secure storage could not encrypt the secret.");
  write_creating_parent(path, *sealed, /*owner_only=*/true);
  // The URL is replaced only when one is given and it normalizes to non-empty; otherwise the URL
  // saved with an earlier token stays.
  settings_.update([&](PersistentState& s) {
    if (backend_url) {
      if (auto normalized = normalize_backend_url(*backend_url); !normalized.empty()) s.authBackendUrl = normalized;
    }
  });
}

Retrieved CredentialStore::retrieve_token() const {
  const auto path = user_data_.file(kTokenFile);
  std::error_code ec;
  // A file_size failure sets ec, so the trailing ec check also turns an unreadable size into "No
  // token".
  if (!std::filesystem::exists(path, ec) || std::filesystem::file_size(path, ec) == 0 || ec) return {{}, "No token"};
  std::optional<std::string> plain;
  try {
    // A CommandError from reading or unsealing is treated like a failed unseal and gives "Decrypt
    // token failed."; other exception types still propagate.
    plain = platform::unprotect_secret(file_io::read_file(path));
  } catch (const CommandError&) {
    plain.reset();
  }
  if (!plain || !util::is_valid_utf8(*plain)) return {{}, "Decrypt token failed."};
  if (plain->empty()) return {{}, "No token"};

  PersistentState state = settings_.load();
  if (state.authBackendUrl) {
    const auto stored = normalize_backend_url(*state.authBackendUrl);
    // A stored URL that normalizes to empty counts as none, so the token is returned unchanged.
    if (!stored.empty() && stored != normalize_backend_url(reference_backend_url_)) {
      // The sign-in was issued by another web service: sign out on this one.
      std::filesystem::remove(path, ec);
      std::filesystem::remove(user_data_.file(kUserFile), ec);
      state.authBackendUrl.reset();
      try {
        // Saving is best effort: the files are already removed, so a failed save still reports the
        // backend change.
        settings_.save(state);
      } catch (const CommandError&) {
      }
      return {{}, "Backend URL changed"};
    }
  }
  return {nlohmann::json(*plain), {}};
}

void CredentialStore::clear_token() const {
  // A failed removal throws before the settings change, so the stored backend URL stays with the
  // token that is still on disk.
  remove_if_present(user_data_.file(kTokenFile));
  settings_.update([](PersistentState& s) { s.authBackendUrl.reset(); });
}

void CredentialStore::store_json(const std::string& file, const nlohmann::json& value) const {
  // Replaced atomically: a crash while saving keeps the previous profile. Owner-only, like
  // the token: profiles and guest sessions hold e-mail addresses and server lists.
  file_io::write_file_atomic(user_data_.file(file), util::dump_json(value, 2), /*owner_only=*/true);
}

std::optional<nlohmann::json> CredentialStore::retrieve_json(const std::string& file) const {
  const auto path = user_data_.file(file);
  if (!file_exists(path)) return std::nullopt;
  const std::string text = file_io::read_file(path);
  try {
    return util::parse_json(text);
  } catch (const std::exception& e) {
    // Only parse failures are rethrown through CommandError::io; an error from read_file itself
    // propagates unchanged.
    throw CommandError::io(e.what());
  }
}

void CredentialStore::clear_file(const std::string& file) const { remove_if_present(user_data_.file(file)); }

bool CredentialStore::guest_mode() const { return settings_.load().guestMode; }

void CredentialStore::set_guest_mode(bool guest) const {
  settings_.update([&](PersistentState& s) { s.guestMode = guest; });
}

std::string CredentialStore::get_or_create_uuid() const {
  const auto path = user_data_.file(kDeviceUuidFile);
  if (file_exists(path)) {
    // A stored identifier that is empty or only whitespace counts as missing and is replaced by a
    // fresh UUID.
    if (auto stored = util::trim(file_io::read_file(path)); !stored.empty()) return stored;
  }
  std::string uuid = util::uuid_v4();
  file_io::write_file(path, uuid);
  return uuid;
}

void CredentialStore::store_uuid(const std::string& uuid) const {
  const std::string trimmed = util::trim(uuid);
  // Stored without surrounding whitespace; the parent folder is created when it is missing.
  if (trimmed.empty()) throw CommandError("INVALID_UUID", "UUID is required.");
  write_creating_parent(user_data_.file(kDeviceUuidFile), trimmed);
}

}  // namespace brimvale
