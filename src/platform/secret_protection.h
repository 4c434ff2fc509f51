#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace brimvale::platform {

// Protects a secret so that only the same user account can read it back (the per-user
// key lives outside the data folder, readable by its owner only).
// Returns nothing when protection is not possible.
std::optional<std::string> protect_secret(std::string_view plain);
// Returns nothing when the bytes were not protected by this user's key or were altered.
std::optional<std::string> unprotect_secret(std::string_view protected_bytes);

}  // namespace brimvale::platform
