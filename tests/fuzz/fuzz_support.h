#pragma once
// Shared by the fuzz targets: a private home for the whole run, and a failure that libFuzzer
// reports as a crash with the broken property in its message.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace brimvale::fuzz {

// A fresh temp folder for this process: HOME, the XDG folders and the working directory
// point into it, so nothing a target runs can reach the user's real folders. Made on first
// use; removed when the process ends.
const std::filesystem::path& sandbox();

// Empties `dir` (links removed, never followed), restoring write permission where needed.
void clear_dir(const std::filesystem::path& dir);

[[noreturn]] void fail(std::string_view property, std::string_view detail = {});

inline void require(bool holds, std::string_view property, std::string_view detail = {}) {
  if (!holds) fail(property, detail);
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace brimvale::fuzz
