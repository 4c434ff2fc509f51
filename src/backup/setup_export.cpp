/*
 * Packs the settings folders of a game installation into a ZIP backup. export_setup checks the
 * source, finds the game root, picks the items with find_items, and asks the caller's ChooseFile
 * for a destination. It then walks the items with collect into Recorded files, leaving out links
 * and the output file itself, and builds the ordered metadata JSON. It sums the sizes into a
 * WriteState for progress. write_archive streams each file through a FileSource libzip callback
 * into a hidden temp file beside the output, which is renamed over the output only after zip_close
 * succeeds. Any failure deletes the temp file and rethrows.
 */
#include "appdata/identity.h"
#include "backup/setup_backup.h"
#include "errors/command_error.h"
#include "errors/os_error.h"
#include "fs/file_io.h"
#include "fs/in_flight.h"
#include "fs/paths.h"
#include "util/clock.h"
#include "util/json_strict.h"
#include "util/saturating.h"
#include "util/strings.h"
#include "util/time_format.h"
#include "util/uuid.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

namespace brimvale::backup {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// One top-level piece of the backup: the archive name it is stored under and the folder or file
// found on disk, whose spelling may differ in case.
struct Item {
  std::string name;  // fixed spelling, "/" separators
  fs::path path;
};

// One regular file to archive: its entry name, its disk path and the size measured while
// collecting, which feeds the progress total.
struct Recorded {
  std::string entry;
  fs::path path;
  std::uint64_t size = 0;
};

// Full takes the whole WTF and Interface folders, Simple only Config.wtf and Account inside WTF.
// Lookups ignore case, so a "wtf" folder on disk is still recorded under the name "WTF". An empty
// result means there is nothing to back up, which the caller reports as ENOENT.
std::vector<Item> find_items(const fs::path& root, BackupType type) {
  std::vector<Item> items;
  const auto wtf = paths::find_child_dir_ci(root, "WTF");
  if (type == BackupType::Full) {
    if (wtf) items.push_back({"WTF", *wtf});
    if (auto interface = paths::find_child_dir_ci(root, "Interface")) items.push_back({"Interface", *interface});
  } else if (wtf) {
    if (auto config = paths::find_child_file_ci(*wtf, "Config.wtf")) items.push_back({"WTF/Config.wtf", *config});
    if (auto account = paths::find_child_dir_ci(*wtf, "Account")) items.push_back({"WTF/Account", *account});
  }
  return items;
}

// Turns backslashes into slashes and trims slashes at both ends, e.g. "\WTF\Config.wtf/" becomes
// "WTF/Config.wtf". A name made only of slashes becomes empty.
std::string entry_name(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  const auto first = name.find_first_not_of('/');
  if (first == std::string::npos) return {};
  const auto last = name.find_last_not_of('/');
  return name.substr(first, last - first + 1);
}

// The backup being written, when it lies among the files collected.
class OutputFilter {
public:
  // Keeps the lowercased file name so most files are rejected by a cheap name compare before any
  // path work.
  explicit OutputFilter(const fs::path& output)
      : output_(output), name_(util::ascii_lower(output.filename().string())) {}
  // The name must match ignoring case. Then a lexical path match decides, and failing that
  // fs::equivalent compares the actual files. An error from equivalent counts as "not the output".
  bool is_output(const fs::path& file) const {
    if (util::ascii_lower(file.filename().string()) != name_) return false;
    if (file.lexically_normal() == output_.lexically_normal()) return true;
    std::error_code ec;
    return fs::equivalent(file, output_, ec);
  }

private:
  fs::path output_;
  std::string name_;
};

// Recurses depth first; name carries the archive path built from the item name plus on-disk child
// names. Children are sorted so entry order is the same on every run. A status or listing error
// other than "not found" throws.
void collect(const fs::path& path, const std::string& name, const OutputFilter& output, std::vector<Recorded>& out) {
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  if (ec || !fs::exists(status)) {
    // A path that vanished (ENOENT, or no error but missing) is skipped quietly.
    if (!ec || ec == std::errc::no_such_file_or_directory) return;
    throw os_error(ec);
  }
  if (fs::is_symlink(status)) return;  // a link may lead anywhere, even into the backup
  if (fs::is_directory(status)) {
    std::vector<fs::path> children;
    fs::directory_iterator it(path, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) children.push_back(it->path());
    if (ec) throw os_error(ec);
    std::sort(children.begin(), children.end());
    for (const auto& child : children) collect(child, name + "/" + child.filename().string(), output, out);
    return;
  }
  // Sockets, devices and the backup being written are left out.
  if (!fs::is_regular_file(status) || output.is_output(path)) return;
  const auto size = fs::file_size(path, ec);
  if (ec) throw os_error(ec);
  out.push_back({entry_name(name), path, size});
}

// UTC wall time with a 'T' separator and a fixed zero-milliseconds "Z" suffix, stored as
// createdAt.
std::string created_at(Clock& clock) { return util::format_utc(clock.wall_now(), 'T') + ".000Z"; }

// Produces e.g. brimvale-setup-full-<stamp>.zip. The colons of the minute stamp become dashes so
// the name holds no ':'.
std::string suggested_name(BackupType type, Clock& clock) {
  std::string stamp = util::format_utc(clock.wall_now(), '_').substr(0, 16);  // YYYY-MM-DD_HH:MM
  std::replace(stamp.begin(), stamp.end(), ':', '-');
  return std::string("brimvale-setup-") + type_name(type) + "-" + stamp + ".zip";
}

// The chosen file with a ".zip" extension. A name the extension fix changes must not
// silently replace a different file that the dialog never asked about.
fs::path output_path(const std::string& chosen) {
  fs::path path = paths::from_text(paths::validate_input_path(chosen));
  // A chosen name already ending in .zip, in any case, is returned untouched, since the dialog
  // confirmed replacing it.
  if (util::ascii_lower(path.extension().string()) == ".zip") return path;
  // Remembers what the dialog confirmed. E.g. "backup" becomes "backup.zip", and the new path is
  // validated again.
  const fs::path confirmed = path;
  path.replace_extension(".zip");
  path = paths::from_text(paths::validate_input_path(paths::path_text(path)));
  std::error_code ec;
  // If "backup.zip" already exists and is not the confirmed file itself, refuse rather than
  // overwrite it. An equivalence error also refuses.
  if (fs::exists(fs::symlink_status(path, ec)) && !fs::equivalent(path, confirmed, ec)) {
    throw CommandError("EEXIST", "A file named \"" + path.filename().string() +
                                     "\" already exists and was not replaced. Choose it in the dialog to replace it.");
  }
  return path;
}

// Shared by every file source of one archive: progress and the first OS failure.
struct WriteState {
  // total is all file sizes plus the metadata size. written grows only when a file source closes.
  std::uint64_t total = 0;
  std::uint64_t written = 0;
  int last_percent = -1;
  const ExportProgress* progress = nullptr;
  std::error_code read_error;

  // percent is written*99/total, capped at 99, so 100 is sent only after the rename. E.g. total
  // 1000 and written 505 give 49.995, truncated to 49. Repeats of the last percent are dropped. A
  // zero total or an empty callback reports nothing.
  void file_done(std::uint64_t size) {
    written += size;
    if (total == 0 || !*progress) return;
    const auto share = static_cast<long double>(written) * 99.0L / static_cast<long double>(total);
    const int percent = static_cast<int>(std::min<long double>(99.0L, share));
    if (percent == last_percent) return;
    last_percent = percent;
    (*progress)(percent);
  }
};

// A libzip source that streams one file from disk and reports it done when closed.
struct FileSource {
  fs::path path;
  std::uint64_t size = 0;
  WriteState* state = nullptr;
  std::FILE* file = nullptr;
  zip_error_t error{};

  // libzip drives this with commands. OPEN opens the file, READ returns a byte count where 0 means
  // end, CLOSE reports the file done, STAT gives the current size, and FREE deletes the context.
  // So libzip owns the FileSource once the source exists.
  static zip_int64_t callback(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* self = static_cast<FileSource*>(user);
    switch (cmd) {
      case ZIP_SOURCE_OPEN:
        self->file = std::fopen(self->path.c_str(), "rb");
        if (!self->file) return self->fail(errno);
        return 0;
      case ZIP_SOURCE_READ: {
        const size_t n = std::fread(data, 1, static_cast<size_t>(len), self->file);
        // Zero bytes with the error flag set is a failure. fread may leave errno at 0, so EIO is
        // used then. Zero without the error flag is end of file.
        if (n == 0 && std::ferror(self->file)) return self->fail(errno ? errno : EIO);
        return static_cast<zip_int64_t>(n);
      }
      case ZIP_SOURCE_CLOSE:
        if (self->file) std::fclose(self->file);
        self->file = nullptr;
        // Progress moves once per file, when libzip closes its source.
        self->state->file_done(self->size);
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        std::error_code ec;
        // The size is measured again here. On failure ZIP_STAT_SIZE stays unset.
        const auto size = fs::file_size(self->path, ec);
        if (!ec) {
          st->size = size;
          st->valid |= ZIP_STAT_SIZE;
        }
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&self->error, data, len);
      case ZIP_SOURCE_FREE:
        if (self->file) std::fclose(self->file);
        zip_error_fini(&self->error);
        // FREE is the last command, so the context is destroyed here and nowhere else once the
        // source was created.
        delete self;
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        // Lists the commands this callback handles; -1 ends the list.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
      default: zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
  }

  // Keeps only the first OS error in the shared state, so archive_error can report the real read
  // failure instead of libzip's generic one.
  zip_int64_t fail(int err) {
    if (!state->read_error) state->read_error = std::error_code(err, std::generic_category());
    zip_error_set(&error, ZIP_ER_READ, err);
    return -1;
  }
};

// unique_ptr deleter: zip_discard drops the archive without writing, so an early throw never
// finishes a partial archive.
struct ArchiveDiscard {
  void operator()(zip_t* z) const { zip_discard(z); }
};

// Prefers the first file read error, then a system errno carried by libzip, then libzip's own
// message text.
CommandError archive_error(zip_error_t* error, const WriteState& state) {
  if (state.read_error) return os_error(state.read_error);
  if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0)
    return os_error(std::error_code(zip_error_code_system(error), std::generic_category()));
  return CommandError::io(zip_error_strerror(error));
}

// 1980-01-01 00:00, the earliest time a ZIP entry can carry.
constexpr zip_uint16_t kDosDate1980 = (0 << 9) | (1 << 5) | 1;

// ZIP_FL_OVERWRITE replaces an entry of the same name. If adding fails, libzip has not taken the
// source, so it is freed here. Every entry gets deflate at the default level and the fixed 1980
// date, so timestamps never vary between runs.
void add_entry(zip_t* z, const std::string& name, zip_source_t* source, const WriteState& state) {
  const zip_int64_t index = zip_file_add(z, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  if (index < 0) {
    zip_source_free(source);
    throw archive_error(zip_get_error(z), state);
  }
  const auto i = static_cast<zip_uint64_t>(index);
  if (zip_set_file_compression(z, i, ZIP_CM_DEFLATE, 0) != 0 || zip_file_set_dostime(z, i, 0, kDosDate1980, 0) != 0)
    throw archive_error(zip_get_error(z), state);
}

void write_archive(const fs::path& temp, const std::vector<Recorded>& files, const std::string& metadata,
                   WriteState& state) {
  int code = 0;
  // ZIP_TRUNCATE reuses the empty placeholder file written by the caller.
  std::unique_ptr<zip_t, ArchiveDiscard> archive(zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
  if (!archive) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const CommandError failure = archive_error(&error, state);
    zip_error_fini(&error);
    throw failure;
  }
  zip_t* z = archive.get();
  for (const auto& file : files) {
    // The context goes to libzip with the source. Only if creating the source fails is it deleted
    // here.
    auto* ctx = new FileSource{file.path, file.size, &state, nullptr, {}};
    zip_error_init(&ctx->error);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(&FileSource::callback, ctx, &error);
    if (!source) {
      zip_error_fini(&ctx->error);
      delete ctx;
      const CommandError failure = archive_error(&error, state);
      zip_error_fini(&error);
      throw failure;
    }
    zip_error_fini(&error);
    add_entry(z, file.entry, source, state);
  }
  // The buffer is not copied or freed by libzip (freep 0), so metadata must stay alive until
  // zip_close, which reads the sources.
  zip_source_t* meta = zip_source_buffer(z, metadata.data(), metadata.size(), 0);
  if (!meta) throw archive_error(zip_get_error(z), state);
  add_entry(z, kMetadataEntry, meta, state);
  if (zip_close(z) != 0) throw archive_error(zip_get_error(z), state);
  // A successful zip_close has already freed the archive, so it is released to keep the deleter
  // from discarding it a second time.
  archive.release();
}

void remove_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

}  // namespace

const char* type_name(BackupType type) { return type == BackupType::Simple ? "simple" : "full"; }

BackupType parse_type(const std::optional<std::string>& text) {
  return text && *text == "simple" ? BackupType::Simple : BackupType::Full;
}

ExportOutcome export_setup(const std::string& source_dir, BackupType type, const ChooseFile& choose,
                           const ExportProgress& progress, Clock& clock) {
  const fs::path source = paths::from_text(paths::validate_input_path(source_dir));
  std::error_code ec;
  // Checked before require_game_root so a missing folder gets its own message.
  if (!fs::is_directory(source, ec)) throw CommandError("ENOENT", "Selected source directory does not exist.");
  const fs::path root = paths::require_game_root(source);

  const std::vector<Item> items = find_items(root, type);
  if (items.empty()) {
    throw CommandError("ENOENT", type == BackupType::Full
                                     ? "No eligible settings were found. Expected \"WTF\" and/or \"Interface\" folders."
                                     : "No eligible settings were found. Expected at least \"WTF/Config.wtf\" or "
                                       "\"WTF/Account\".");
  }

  const auto chosen = choose({"Save Brimvale Setup Backup", root, suggested_name(type, clock), "ZIP Archive", "zip"});
  // A cancelled dialog returns an outcome marked canceled, and nothing is written.
  if (!chosen) return ExportOutcome{true, {}, 0, type, {}};
  const fs::path output = output_path(*chosen);

  std::vector<Recorded> files;
  const OutputFilter filter(output);
  // Files are collected only once the output path is known, so a backup saved inside WTF or
  // Interface is not packed into itself.
  for (const auto& item : items) collect(item.path, item.name, filter, files);

  ordered_json included = ordered_json::array();
  std::vector<std::string> included_names;
  // Lists the top-level items found, not every file.
  for (const auto& item : items) {
    included.push_back(item.name);
    included_names.push_back(item.name);
  }
  const ordered_json meta{{"schema", kSchema},
                          {"app", kProductName},
                          {"appVersion", kAppVersion},
                          {"backupType", type_name(type)},
                          {"createdAt", created_at(clock)},
                          {"sourceWowDir", paths::path_text(root)},
                          {"includedPaths", included}};
  const std::string metadata = util::dump_json(meta, 2);

  WriteState state;
  state.progress = &progress;
  // Saturating sums cap a huge total instead of letting it wrap to a small one.
  for (const auto& file : files) state.total = util::saturating_add(state.total, file.size);
  state.total = util::saturating_add(state.total, metadata.size());

  if (output.has_parent_path()) {
    fs::create_directories(output.parent_path(), ec);
    if (ec) throw os_error(ec);
  }
  // Written beside the target (same file system, so the rename is atomic) under a hidden
  // name that cache clean-up never counts as an archive.
  const fs::path temp =
      output.parent_path() / ("." + output.filename().string() + "." + util::uuid_v4().substr(0, 8) + ".brimvale-part");
  const InFlightMark writing(temp);
  file_io::write_file(temp, "");  // a folder that refuses the file fails before any work
  try {
    write_archive(temp, files, metadata, state);
    // Replaces any existing file at the output path in one step.
    fs::rename(temp, output, ec);
    if (ec) throw os_error(ec);
  } catch (...) {
    remove_quietly(temp);
    throw;
  }
  if (progress) progress(100);

  ExportOutcome outcome;
  outcome.output = output;
  // A size that cannot be read yields 0 rather than failing an export that already finished.
  const auto bytes = fs::file_size(output, ec);
  outcome.bytes = ec ? 0 : bytes;
  outcome.type = type;
  outcome.included = std::move(included_names);
  return outcome;
}

}  // namespace brimvale::backup
