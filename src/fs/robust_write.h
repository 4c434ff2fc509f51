#pragma once
#include <filesystem>
#include <string_view>

namespace brimvale {

class Clock;

// Writes a whole file, riding out the short locks that scanners and the game client hold:
// up to four attempts with waits, clearing attributes, and from the second attempt on
// writing a temp file beside the target and renaming it over. The waits and the temp name
// take their time from `clock`. Throws CommandError.
void write_file_robust(const std::filesystem::path& path, std::string_view bytes, Clock& clock);

}  // namespace brimvale
