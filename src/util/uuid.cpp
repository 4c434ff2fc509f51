/*
 * Builds a random version 4 UUID from 16 libsodium random bytes, formatted as lower-case hex.
 */
#include "util/uuid.h"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>

namespace brimvale::util {

std::string uuid_v4() {
  if (sodium_init() < 0) {
    // sodium_init only fails when no entropy source exists at all.
    std::abort();
  }
  unsigned char b[16];
  randombytes_buf(b, sizeof b);
  // The high nibble of byte 6 becomes 4 (the version), and the top two bits of byte 8 become 10
  // (the RFC 4122 variant).
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  char out[37];
  std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return out;
}

}  // namespace brimvale::util
