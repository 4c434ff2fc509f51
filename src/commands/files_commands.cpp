/*
 * Registers the file-system commands: game-folder checks, plus reading, writing, listing, copying,
 * deleting and zip handling of paths. Most path arguments go through AllowedPath::check against
 * the user data folder before use. The command bodies run one at a time on the sync worker. Path
 * failures and operating-system errors surface as command errors through the dispatcher, and the
 * `wow` and `fs` names share one body.
 */
#include "commands/command_areas.h"
#include "errors/command_error.h"
#include "errors/os_error.h"
#include "fs/file_io.h"
#include "fs/paths.h"
#include "fs/robust_fs.h"
#include "fs/robust_write.h"
#include "fs/user_data.h"
#include "fs/zip_extract.h"
#include "game/game_files.h"
#include "platform/file_attributes.h"
#include "util/backoff.h"
#include "util/base64.h"
#include "util/clock.h"

#include <optional>

namespace brimvale {

using nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

// Registers one command under each of its names (the older `wow` names share the body).
void add_aliases(CommandTable& table, std::initializer_list<const char*> names, std::vector<ArgSpec> args,
                 const CommandBody& body) {
  // Each alias gets its own copy of the argument readers and the body. A name already in the table
  // makes add throw.
  for (const char* name : names) table.add({name, Mode::Sync, args, body});
}

}  // namespace

void register_files_commands(CommandTable& table, const UserData& user_data, Clock& clock) {
  // Returns an AllowedPath for the argument's text, which the bodies use as an fs::path. A path it
  // refuses throws a CommandError.
  auto allowed = [&user_data](const Args& a, const char* key) {
    return paths::AllowedPath::check(a.str(key), user_data);
  };
  // These readers are reused by the commands below, so they share the same argument keys.
  const ArgSpec directory_arg = arg("directoryPath", ArgType::String);
  const ArgSpec file_arg = arg("filePath", ArgType::String);

  // These four commands pass the raw directory text to game_files without an AllowedPath check.
  table.add({"check_interface_folder", Mode::Sync, {directory_arg}, [](const Args& a) {
               return ordered_json(game_files::has_interface_folder(a.str("directoryPath")));
             }});
  table.add({"check_addons_folder", Mode::Sync, {directory_arg}, [](const Args& a) {
               return ordered_json(game_files::has_addons_folder(a.str("directoryPath")));
             }});
  table.add({"ensure_addons_folder", Mode::Sync, {directory_arg}, [](const Args& a) -> ordered_json {
               game_files::ensure_addons_folder(a.str("directoryPath"));
               return nullptr;
             }});
  table.add({"resolve_addons_dir", Mode::Sync, {directory_arg}, [](const Args& a) {
               return ordered_json(game_files::resolve_addons_dir(a.str("directoryPath")));
             }});

  // A refused path answers false instead of an error. Only the INVALID_PATH code is absorbed this
  // way.
  add_aliases(table, {"wow_file_exists", "fs_exists"}, {file_arg}, [&user_data](const Args& a) {
    std::optional<paths::AllowedPath> path;
    try {
      path = paths::AllowedPath::check(a.str("filePath"), user_data);
    } catch (const CommandError& e) {
      if (e.code() == "INVALID_PATH") return ordered_json(false);
      throw;  // the user data folder could not be resolved
    }
    // The error_code overload makes an unreadable path answer false instead of throwing.
    std::error_code ec;
    return ordered_json(fs::exists(path->path(), ec));
  });

  add_aliases(table, {"read_wow_text_file", "fs_read_text"}, {file_arg},
              [allowed](const Args& a) { return ordered_json(game_files::read_utf8_file(allowed(a, "filePath"))); });

  // Shared by both write commands; may_decode decides whether the encoding argument is looked at.
  auto write = [allowed, &clock](const Args& a, bool may_decode) -> ordered_json {
    const fs::path path = allowed(a, "filePath");
    std::error_code ec;
    // overwrite defaults to true. When it is false and the file exists, nothing is written and the
    // reply is null. If the existence check itself fails, exists returns false and the write goes
    // ahead.
    if (!a.opt_bool("overwrite").value_or(true) && fs::exists(path, ec)) return nullptr;
    const std::string& contents = a.str("contents");
    // Only the exact value "base64" decodes; any other encoding, or none, writes the text as
    // given.
    if (may_decode && a.opt_str("encoding") == "base64") {
      write_file_robust(path, game_files::decode_base64_payload(contents), clock);
    } else {
      write_file_robust(path, contents, clock);
    }
    return nullptr;
  };
  // Passes false, so the contents are always written as text.
  table.add({"write_wow_text_file",
             Mode::Sync,
             {file_arg, arg("contents", ArgType::String), opt("overwrite", ArgType::Bool)},
             [write](const Args& a) { return write(a, false); }});
  table.add(
      {"fs_write",
       Mode::Sync,
       {file_arg, arg("contents", ArgType::String), opt("encoding", ArgType::String), opt("overwrite", ArgType::Bool)},
       [write](const Args& a) { return write(a, true); }});

  // The file's raw bytes are answered as one base64 string.
  table.add({"fs_read_base64", Mode::Sync, {file_arg}, [allowed](const Args& a) {
               return ordered_json(util::base64_encode(file_io::read_file(allowed(a, "filePath"))));
             }});

  add_aliases(table, {"read_wow_dir", "fs_read_dir"}, {directory_arg},
              [allowed](const Args& a) { return ordered_json(game_files::list_folders(allowed(a, "directoryPath"))); });
  // The listing is split into two arrays under "files" and "directories".
  table.add({"fs_read_dir_and_files", Mode::Sync, {directory_arg}, [allowed](const Args& a) {
               auto listing = game_files::list_files_and_folders(allowed(a, "directoryPath"));
               ordered_json out;
               out["files"] = listing.files;
               out["directories"] = listing.directories;
               return out;
             }});

  table.add({"fs_create_dir",
             Mode::Sync,
             {directory_arg, opt("hidden", ArgType::Bool)},
             [allowed](const Args& a) -> ordered_json {
               const fs::path dir = allowed(a, "directoryPath");
               std::error_code ec;
               // Creating a folder that already exists is not an error. Any other failure is
               // thrown as the operating-system error for its code.
               fs::create_directories(dir, ec);
               if (ec) throw os_error(ec);
               // The folder is marked hidden only after it has been created; hidden defaults to
               // false.
               if (a.opt_bool("hidden").value_or(false)) platform::set_hidden(dir);
               return nullptr;
             }});

  table.add(
      {"fs_delete", Mode::Sync, {arg("targetPath", ArgType::String)}, [allowed, &clock](const Args& a) -> ordered_json {
         remove_path_robust(allowed(a, "targetPath"), clock);
         return nullptr;
       }});
  table.add({"fs_copy",
             Mode::Sync,
             {arg("sourcePath", ArgType::String), arg("destinationPath", ArgType::String)},
             [allowed, &clock](const Args& a) -> ordered_json {
               // The source is checked before the destination, so a refused source is reported
               // first.
               const fs::path source = allowed(a, "sourcePath");
               copy_path(source, allowed(a, "destinationPath"), clock);
               return nullptr;
             }});

  table.add({"fs_mtime_ms", Mode::Sync, {file_arg}, [allowed](const Args& a) {
               auto ms = game_files::mtime_ms(allowed(a, "filePath"));
               // Answers null when no modification time can be read.
               return ms ? ordered_json(*ms) : ordered_json(nullptr);
             }});

  table.add({"save_zip_file",
             Mode::Sync,
             {arg("fileName", ArgType::String), arg("contents", ArgType::String)},
             [&user_data, &clock](const Args& a) {
               // The name is checked by game_files and joined to the user data folder. The full
               // path is not an argument, so it gets no AllowedPath check.
               const std::string name = game_files::checked_zip_name(a.str("fileName"));
               const fs::path target = user_data.dir() / name;
               write_file_robust(target, game_files::decode_base64_payload(a.str("contents")), clock);
               // Answers the path the archive was written to.
               return ordered_json(paths::path_text(target));
             }});

  table.add({"extract_zip",
             Mode::Sync,
             {arg("zipPath", ArgType::String), arg("extractPath", ArgType::String)},
             [allowed, &clock](const Args& a) -> ordered_json {
               const auto zip = allowed(a, "zipPath");
               const fs::path dest = allowed(a, "extractPath");
               std::error_code ec;
               // Anything that is not a regular file, including a path whose check failed, is
               // answered with ENOENT.
               if (!fs::is_regular_file(zip, ec)) throw CommandError("ENOENT", "ZIP archive not found: " + zip.text());
               // The callback receives the attempt number. Before each further attempt it clears
               // attributes under the destination and sleeps for linear_backoff with a 200 ms
               // step.
               extract_zip_archive(zip, dest, {}, [&dest, &clock](int attempt) {
                 clear_attributes(dest, true);
                 clock.sleep_for(linear_backoff(std::chrono::milliseconds(200), attempt));
               });
               return nullptr;
             }});
}

}  // namespace brimvale
