#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Settings backups of a game installation: `WTF` (and `Interface`) packed into one ZIP with a
// `setup.brimvale` description, and restored into the same or another installation.
//
// Failures throw CommandError; the commands turn them into failure results.
namespace brimvale {

class Clock;
class UserData;

namespace backup {

inline constexpr const char* kMetadataEntry = "setup.brimvale";
inline constexpr const char* kSchema = "brimvale.setup.backup.v1";

enum class BackupType { Simple, Full };
const char* type_name(BackupType type);
// Exactly "simple" is a simple backup; anything else, or nothing, a full one.
BackupType parse_type(const std::optional<std::string>& text);

// What the save dialog is asked: one filter, the ".zip" extension.
struct SaveChoice {
  std::string title;
  std::filesystem::path start_dir;
  std::string suggested_name;
  std::string filter_name;
  std::string extension;
};
// The chosen path, or nothing when the user cancelled.
using ChooseFile = std::function<std::optional<std::string>(const SaveChoice&)>;
using ExportProgress = std::function<void(int percent)>;

struct ExportOutcome {
  bool canceled = false;
  std::filesystem::path output;
  std::uint64_t bytes = 0;
  BackupType type = BackupType::Full;
  std::vector<std::string> included;
};

// Writes the backup to a temp file beside the chosen one and renames it over that file
// only once complete, so a failed export leaves what was there before.
ExportOutcome export_setup(const std::string& source_dir, BackupType type, const ChooseFile& choose,
                           const ExportProgress& progress, Clock& clock);

struct ImportOutcome {
  std::vector<std::string> restored;
  std::vector<std::string> skipped;
  std::optional<std::string> backup_type;
  std::optional<std::string> created_at;
  std::optional<std::string> source_dir;
};

// Restores a backup into the game installation that holds `target_dir`. Every file is
// replaced atomically and the replaced ones are kept until the end, so a failure puts the
// installation back as it was.
ImportOutcome import_setup(const std::string& zip_path, const std::string& target_dir, const UserData& user_data,
                           Clock& clock);

}  // namespace backup
}  // namespace brimvale
