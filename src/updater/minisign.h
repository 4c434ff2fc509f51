#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

// Verification of minisign signatures (Ed25519; the prehashed "ED" form over BLAKE2b-512 and
// the legacy "Ed" form over the bytes themselves), done in-process with libsodium.
namespace brimvale::minisign {

// Why a key or signature was refused; the text is user-facing.
class VerifyError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};

  // Accepts the key line ("RWQ..."), the whole key file, or the key file as Base64 text.
  // Throws VerifyError.
  static PublicKey parse(std::string_view text);
};

struct Signature {
  bool prehashed = false;  // "ED": the signature covers BLAKE2b-512 of the bytes
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};

  // Accepts the signature file text or that text as Base64. Throws VerifyError.
  static Signature parse(std::string_view text);
};

// Largest file verified in the legacy form, which needs the whole file in memory.
inline constexpr std::uint64_t kMaxLegacyBytes = 512ull << 20;

// Checks the key id, the signature of `file`'s bytes and the trusted comment's signature.
// Reads the file in pieces for the prehashed form. Throws VerifyError (a file that cannot
// be read too).
void verify_file(const PublicKey& key, const Signature& signature, const std::filesystem::path& file);
// The same for bytes in memory.
void verify_bytes(const PublicKey& key, const Signature& signature, std::string_view bytes);

}  // namespace brimvale::minisign
