#pragma once
#include <filesystem>
#include <optional>
#include <string>

// Ownership and access grants used by the permission repair. Every function works on the
// whole tree below `path`, never follows symbolic links and ignores failures: the repair
// is judged afterwards by a write test, not by these steps.
namespace brimvale::platform {

// Windows: takeown /f <path> /r /d y. POSIX: chown to the current user where permitted.
void take_ownership(const std::filesystem::path& path) noexcept;

// Windows: icacls <path> /grant administrators:F /t. POSIX: the owner gets rwX.
void grant_full_control_to_administrators(const std::filesystem::path& path) noexcept;

// Windows: icacls <path> /grant <user>:F /t. POSIX: the named account becomes the owner
// where permitted, then the owner gets rwX. `user_name` must already be validated.
void grant_full_control_to_user(const std::filesystem::path& path, const std::string& user_name) noexcept;

// The signed-in account's name from the environment (Windows USERNAME, POSIX USER).
std::optional<std::string> user_name_from_environment();

}  // namespace brimvale::platform
