#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The program folder as shipped: the file list of the release names every file that belongs
// to the program. The installer copies, and the clean-up removes, only those files; the
// self-update replaces only a folder that holds nothing else.
namespace brimvale {

inline constexpr const char* kProgramFileName = "brimvale";
inline constexpr const char* kReleaseListName = "release-files.txt";

// The entries of a release list text: one relative path per line ("/" separators), blank
// lines skipped. Throws CommandError IO_ERROR for an absolute path or a ".." component.
std::vector<std::string> parse_release_list(std::string_view text);

// The list shipped in `folder` (its own name included even when the text leaves it out).
// Throws CommandError IO_ERROR when it is missing or malformed.
std::vector<std::string> read_release_list(const std::filesystem::path& folder);

// Throws CommandError IO_ERROR unless `install` holds a release list and nothing besides the
// files it names (and the folders on their way).
void check_replaceable_installation(const std::filesystem::path& install);

// Throws CommandError IO_ERROR unless `folder` holds the program as an executable regular file.
void check_staged_program(const std::filesystem::path& folder);

}  // namespace brimvale
