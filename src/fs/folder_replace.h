#pragma once
#include <filesystem>

// Putting a fully prepared program folder in place of the installed one, shared by the
// installer and the self-update. The new folder is staged beside the installation (same
// parent, so one file system); the switch never leaves a mixed installation behind.
namespace brimvale {

class Clock;

// "<install>.brimvale-partial": where the new copy is prepared.
std::filesystem::path partial_folder_for(const std::filesystem::path& install);
// "<install>.brimvale-old": where the previous installation waits while the new one moves in.
std::filesystem::path old_folder_for(const std::filesystem::path& install);

// Clears what an interrupted switch left: a previous installation with no installation beside
// it is moved back (never deleted); any other leftover partial or old folder is removed.
// Throws CommandError when the previous installation cannot be moved back.
void recover_interrupted_switch(const std::filesystem::path& install, Clock& clock);

// Puts `staged` (normally partial_folder_for(install)) in place of `install`: one exchange
// of the two names where the file system can, else two renames with the old installation
// put back when the second fails. The parent folder is flushed; the previous installation
// is removed afterwards (a failure there is ignored). Throws CommandError; on failure
// `install` is as it was and `staged` is left for the caller to remove.
void switch_in_folder(const std::filesystem::path& staged, const std::filesystem::path& install, Clock& clock);

}  // namespace brimvale
