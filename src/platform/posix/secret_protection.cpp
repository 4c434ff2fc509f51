/*
 * Seals and opens small secrets with libsodium's secretbox, using a per-user key file in the
 * config folder. protect_secret creates the key on first use and writes the nonce followed by the
 * MAC and the cipher text. unprotect_secret only reads an existing key and returns nullopt on any
 * failure, including tampered or truncated input.
 */
#include "platform/secret_protection.h"

#include "platform/files.h"
#include "platform/folders.h"

#include <sodium.h>

#include <sys/stat.h>
#include <filesystem>

namespace brimvale::platform {

namespace {

std::filesystem::path key_path() { return config_dir() / "com.brimvale.app" / "secret.key"; }

std::optional<std::string> load_key(bool create) {
  if (sodium_init() < 0) return std::nullopt;
  const auto path = key_path();
  try {
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
      std::string key = read_file(path);
      // A key of the wrong length counts as absent: with create set, a new key replaces it and
      // earlier sealed values can no longer be opened.
      if (key.size() == crypto_secretbox_KEYBYTES) return key;
      if (!create) return std::nullopt;
    } else if (!create) {
      return std::nullopt;
    }
    std::filesystem::create_directories(path.parent_path());
    ::chmod(path.parent_path().c_str(), 0700);
    std::string key(crypto_secretbox_KEYBYTES, '\0');
    randombytes_buf(key.data(), key.size());
    // owner_only gives the file mode 0600, and the folder was set to 0700 above.
    write_file(path, key, /*owner_only=*/true);
    return key;
  } catch (...) {
    return std::nullopt;
  }
}

const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

std::optional<std::string> protect_secret(std::string_view plain) {
  auto key = load_key(true);
  if (!key) return std::nullopt;
  // Layout: the nonce, then crypto_secretbox_easy's output, which is the MAC followed by cipher
  // text as long as plain.
  std::string out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(out.data());
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, bytes(plain), plain.size(), nonce, bytes(*key));
  sodium_memzero(key->data(), key->size());
  return out;
}

std::optional<std::string> unprotect_secret(std::string_view sealed) {
  if (sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
  auto key = load_key(false);
  if (!key) return std::nullopt;
  const auto* nonce = bytes(sealed);
  const auto* cipher = nonce + crypto_secretbox_NONCEBYTES;
  const size_t cipher_len = sealed.size() - crypto_secretbox_NONCEBYTES;
  // The size check at the top keeps cipher_len at least MACBYTES, so this length cannot underflow.
  std::string plain(cipher_len - crypto_secretbox_MACBYTES, '\0');
  const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), cipher, cipher_len, nonce,
                                            bytes(*key));
  sodium_memzero(key->data(), key->size());
  if (rc != 0) return std::nullopt;
  return plain;
}

}  // namespace brimvale::platform
