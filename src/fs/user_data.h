#pragma once
#include <filesystem>
#include <string>

namespace brimvale {

inline constexpr const char* kAppIdentifier = "com.brimvale.app";

// The per-user data folder. Every resolution re-checks the folder and creates it when it is
// missing, so a user who deletes it while the program runs loses nothing but its contents.
// It is kept owner-only (0700): it holds the sign-in token, profiles and guest sessions.
class UserData {
public:
  // Throws CommandError: IO_ERROR when the base folder is unknown, the OS conversion when
  // the folder cannot be created.
  std::filesystem::path dir() const;
  std::filesystem::path file(const std::string& name) const { return dir() / name; }
};

}  // namespace brimvale
