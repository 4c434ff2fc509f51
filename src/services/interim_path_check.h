#pragma once
#include <filesystem>
#include <string>

namespace brimvale {

// Stand-in for the path policy's `validate_input_path` until that service exists: the text
// must be a usable absolute local path (no URL, no control or shell-special characters).
// Returns it with runs of "/" collapsed; throws CommandError INVALID_PATH otherwise.
// Replace every call with `validate_input_path` once the path policy lands.
std::filesystem::path interim_validate_input_path(const std::string& raw);

}  // namespace brimvale
