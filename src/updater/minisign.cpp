/*
 * Parses minisign public keys and signatures and checks files or byte buffers against them with
 * libsodium's Ed25519 verification. Inputs may be the raw minisign text or its Base64, which
 * file_text turns into text before parsing. Verification first requires the signature's key id to
 * equal the key's. It then checks the signature over the content, or over its BLAKE2b-512 hash in
 * the prehashed form. Last it checks the global signature over the signature bytes followed by the
 * trusted comment. Every refusal is a VerifyError with a user-facing text.
 */
#include "updater/minisign.h"

#include "util/base64.h"
#include "util/strings.h"

#include <sodium.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace brimvale::minisign {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

void ensure_sodium() {
  // sodium_init returns a negative value only on failure and may be called repeatedly, so each
  // verification calls it first.
  if (sodium_init() < 0) throw VerifyError("The signature check could not start (libsodium).");
}

// Splits on \n and drops one \r before it. A final line without a newline is kept, and text ending
// in a newline yields no empty last line.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// A minisign file given as it is, or Base64 of it (the form release manifests carry).
std::string file_text(std::string_view text) {
  const std::string trimmed = util::trim(text);
  // Text that already starts with the untrusted comment is used as it is. Otherwise the Base64
  // decoding is used only if it starts that way, and anything else, such as a bare key line,
  // passes through trimmed.
  if (trimmed.starts_with(kUntrusted)) return trimmed;
  if (auto decoded = util::base64_decode(trimmed); decoded && decoded->starts_with(kUntrusted)) return *decoded;
  return trimmed;
}

template <std::size_t N>
void copy_to(std::array<std::uint8_t, N>& out, const std::string& bytes, std::size_t offset) {
  // Callers check the decoded length first (42 or 74 bytes, or 64 at offset 0), so offset + N
  // stays in range.
  std::memcpy(out.data(), bytes.data() + offset, N);
}

}  // namespace

PublicKey PublicKey::parse(std::string_view text) {
  const std::string whole = file_text(text);
  std::string line = whole;
  if (whole.starts_with(kUntrusted)) {
    const auto lines = lines_of(whole);
    if (lines.size() < 2) throw VerifyError("The update signing key is not a minisign public key.");
    // In a key file the second line carries the Base64 key.
    line = util::trim(lines[1]);
  }
  const auto raw = util::base64_decode(line);
  // The decoded key is 42 bytes: the 2-byte algorithm "Ed", then an 8-byte key id at offset 2,
  // then the 32-byte Ed25519 key at offset 10.
  if (!raw || raw->size() != 42 || raw->compare(0, 2, "Ed") != 0)
    throw VerifyError("The update signing key is not a minisign public key.");
  PublicKey key;
  copy_to(key.key_id, *raw, 2);
  copy_to(key.key, *raw, 10);
  return key;
}

Signature Signature::parse(std::string_view text) {
  const auto lines = lines_of(file_text(text));
  // Four lines are required: the untrusted comment, the Base64 signature, the trusted comment and
  // the Base64 global signature.
  if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
    throw VerifyError("The update signature is not a minisign signature.");
  const auto raw = util::base64_decode(util::trim(lines[1]));
  // 74 bytes: 2 for the algorithm, 8 for the key id at offset 2, and 64 for the signature at
  // offset 10.
  if (!raw || raw->size() != 74) throw VerifyError("The update signature is not a minisign signature.");
  Signature sig;
  // "ED" marks the prehashed form, "Ed" the legacy one; any other pair is refused.
  if (raw->compare(0, 2, "ED") == 0)
    sig.prehashed = true;
  else if (raw->compare(0, 2, "Ed") != 0)
    throw VerifyError("The update signature uses an unknown algorithm.");
  copy_to(sig.key_id, *raw, 2);
  copy_to(sig.signature, *raw, 10);
  // The text after the "trusted comment: " prefix is kept byte for byte, since the global
  // signature is checked over exactly these bytes.
  sig.trusted_comment = lines[2].substr(kTrusted.size());
  const auto global = util::base64_decode(util::trim(lines[3]));
  if (!global || global->size() != 64) throw VerifyError("The update signature is not a minisign signature.");
  copy_to(sig.global_signature, *global, 0);
  return sig;
}

namespace {

void check_key_id(const PublicKey& key, const Signature& sig) {
  if (key.key_id != sig.key_id)
    throw VerifyError("The update was signed with a different key than the one this build trusts.");
}

void check_signature(const PublicKey& key, const Signature& sig, const unsigned char* message, std::size_t size) {
  if (crypto_sign_verify_detached(sig.signature.data(), message, size, key.key.data()) != 0)
    throw VerifyError("The update's signature does not match its content; it was not installed.");
  // The trusted comment is signed together with the signature, so it cannot be swapped.
  std::vector<unsigned char> global(sig.signature.begin(), sig.signature.end());
  global.insert(global.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  if (crypto_sign_verify_detached(sig.global_signature.data(), global.data(), global.size(), key.key.data()) != 0)
    throw VerifyError("The update's trusted comment does not match its signature; it was not installed.");
}

}  // namespace

void verify_bytes(const PublicKey& key, const Signature& sig, std::string_view bytes) {
  ensure_sodium();
  check_key_id(key, sig);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  // Legacy form: the signature covers the bytes themselves.
  if (!sig.prehashed) return check_signature(key, sig, data, bytes.size());
  unsigned char hash[crypto_generichash_BYTES_MAX];
  // An unkeyed BLAKE2b hash with the full 64-byte output, the digest the prehashed form signs.
  crypto_generichash(hash, sizeof hash, data, bytes.size(), nullptr, 0);
  check_signature(key, sig, hash, sizeof hash);
}

void verify_file(const PublicKey& key, const Signature& sig, const std::filesystem::path& file) {
  ensure_sodium();
  check_key_id(key, sig);
  std::ifstream in(file, std::ios::binary);
  if (!in) throw VerifyError("The downloaded update could not be read for its signature check.");
  std::vector<char> buffer(1 << 16);
  if (!sig.prehashed) {
    std::string whole;
    // read fails on the last short piece, but gcount still holds its length, so that piece is
    // appended; the next read yields 0 and ends the loop.
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
      whole.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
      // Checked while reading, so memory use stops just past kMaxLegacyBytes (512 MiB) instead of
      // growing with the whole file.
      if (whole.size() > kMaxLegacyBytes) throw VerifyError("The update is too large for its signature form.");
    }
    // bad() tells a read error apart from the end of file, which also leaves the stream failed.
    if (in.bad()) throw VerifyError("The downloaded update could not be read for its signature check.");
    return check_signature(key, sig, reinterpret_cast<const unsigned char*>(whole.data()), whole.size());
  }
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  // The same read loop as the legacy path, but each piece goes into the hash state, so memory
  // stays at one 64 KiB buffer.
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()),
                              static_cast<unsigned long long>(in.gcount()));
  if (in.bad()) throw VerifyError("The downloaded update could not be read for its signature check.");
  unsigned char hash[crypto_generichash_BYTES_MAX];
  crypto_generichash_final(&state, hash, sizeof hash);
  check_signature(key, sig, hash, sizeof hash);
}

}  // namespace brimvale::minisign
