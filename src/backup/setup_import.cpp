/*
 * Restores a setup backup into a game installation. import_setup checks the ZIP and the target,
 * tests that the game root is writable, unpacks into a Scratch folder under user data, and checks
 * the metadata with read_metadata. Each allowed includedPaths entry becomes part of a Plan of
 * folders and file copies, with destinations matched ignoring case. A Transaction applies the plan
 * by staging copies beside their targets, keeping the files they replace, and renaming. An
 * exception rolls each step back, and the Scratch destructor removes the extracted files however
 * the import ends.
 */
#include "backup/setup_backup.h"
#include "errors/command_error.h"
#include "errors/os_error.h"
#include "fs/file_io.h"
#include "fs/in_flight.h"
#include "fs/paths.h"
#include "fs/robust_fs.h"
#include "fs/user_data.h"
#include "fs/zip_extract.h"
#include "util/clock.h"
#include "util/strings.h"
#include "util/uuid.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace brimvale::backup {

namespace fs = std::filesystem;

namespace {

CommandError invalid_backup(const std::string& message) { return {"INVALID_BACKUP", message}; }

// Uses the link's own status, so a dangling link counts as existing. A status error counts as
// absent.
bool exists_no_follow(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// Fails early with the OS error, before anything is extracted, when the game root refuses a new
// file. A failed removal of the probe is ignored.
void write_test(const fs::path& root, Clock& clock) {
  const fs::path probe = root / (".__brimvale_setup_test_" + std::to_string(clock.unix_time_ms()) + ".tmp");
  file_io::write_file(probe, "brimvale-setup-test");
  std::error_code ec;
  fs::remove(probe, ec);
}

// A scratch folder of its own for every import, removed whichever way the import ends.
class Scratch {
public:
  // create_directory returning false without an error means the name is taken, so a new random
  // suffix is tried. A real error throws. The in-flight mark is set only once the folder exists.
  Scratch(const UserData& user_data, Clock& clock) : clock_(clock) {
    const fs::path base = user_data.dir();
    const std::string stem = "temp_setup_import_" + std::to_string(clock.unix_time_ms()) + "_";
    for (;;) {
      path_ = base / (stem + util::uuid_v4().substr(0, 8));
      std::error_code ec;
      if (fs::create_directory(path_, ec)) break;
      if (ec) throw os_error(ec);
    }
    mark_.emplace(path_);
  }
  // Destructors must not throw, so a failed removal is swallowed.
  ~Scratch() {
    try {
      remove_path_robust(path_, clock_);
    } catch (const std::exception&) {
      // Left for cache clean-up, which counts every temp_setup_import_ folder.
    }
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const fs::path& path() const { return path_; }

private:
  Clock& clock_;
  fs::path path_;
  std::optional<InFlightMark> mark_;
};

// Parsing with exceptions off turns malformed JSON into INVALID_BACKUP. The schema must equal
// kSchema, and includedPaths must be an array with at least one string; non-string items are
// skipped later. Reading the link's own status means a link named setup.brimvale is rejected.
nlohmann::json read_metadata(const fs::path& scratch) {
  const fs::path file = scratch / kMetadataEntry;
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(file, ec)))
    throw invalid_backup("Invalid backup: \"setup.brimvale\" file was not found.");
  nlohmann::json meta = nlohmann::json::parse(file_io::read_file(file), nullptr, false);
  if (meta.is_discarded()) throw invalid_backup("Invalid backup: could not parse \"setup.brimvale\" metadata.");
  const bool schema_ok = meta.is_object() && meta.contains("schema") && meta["schema"] == kSchema;
  const auto paths_it = meta.is_object() ? meta.find("includedPaths") : meta.end();
  const bool has_texts = paths_it != meta.end() && paths_it->is_array() &&
                         std::any_of(paths_it->begin(), paths_it->end(), [](const auto& v) { return v.is_string(); });
  if (!schema_ok || !has_texts) throw invalid_backup("Invalid backup metadata schema.");
  return meta;
}

// The "/" form of an included path, or nothing when it may not be restored.
std::optional<std::string> allowed_form(const std::string& text) {
  // E.g. "\WTF\Account\" gives "WTF/Account". "WTF/../x" gives nothing because of "..", and
  // "Fonts/a" gives nothing because the first part must be wtf or interface in any case. Blank
  // text also gives nothing.
  if (util::trim(text).empty()) return std::nullopt;
  std::string norm = text;
  std::replace(norm.begin(), norm.end(), '\\', '/');
  const auto first = norm.find_first_not_of('/');
  if (first == std::string::npos) return std::nullopt;
  norm = norm.substr(first, norm.find_last_not_of('/') - first + 1);
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const auto cut = norm.find('/', start);
    parts.push_back(norm.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
  for (const auto& part : parts) {
    if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string::npos) return std::nullopt;
  }
  const std::string head = util::ascii_lower(parts.front());
  if (head != "wtf" && head != "interface") return std::nullopt;
  return norm;
}

// Joins `rel` below `base`, reusing folders that exist in another letter case.
fs::path join_ci(const fs::path& base, const std::string& rel, bool last_is_file) {
  // Each folder part reuses a folder that exists in another case, or is plainly joined. When
  // last_is_file is set, the last part is matched as a file the same way. E.g. a root holding
  // "wtf" and rel "WTF/Config.wtf" give root/wtf/Config.wtf.
  fs::path out = base;
  size_t start = 0;
  for (;;) {
    const auto cut = rel.find('/', start);
    const std::string part = rel.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
    if (cut == std::string::npos && last_is_file) {
      out = paths::find_child_file_ci(out, part).value_or(out / paths::from_text(part));
      return out;
    }
    out = paths::child_dir_or_join(out, part);
    if (cut == std::string::npos) return out;
    start = cut + 1;
  }
}

struct FileOp {
  fs::path source;
  fs::path dest;
};

struct Plan {
  std::vector<fs::path> dirs;  // folders to create, parents first
  std::vector<FileOp> files;
};

void plan_merge(const fs::path& source, const fs::path& dest, Plan& plan) {
  std::error_code ec;
  const auto status = fs::symlink_status(source, ec);
  if (ec || fs::is_symlink(status)) return;
  if (fs::is_regular_file(status)) {
    plan.files.push_back({source, dest});
    return;
  }
  if (!fs::is_directory(status)) return;
  plan.dirs.push_back(dest);
  std::vector<fs::path> children;
  fs::directory_iterator it(source, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) children.push_back(it->path());
  if (ec) throw os_error(ec);
  // Sorting keeps the order of staging and commits the same between runs.
  std::sort(children.begin(), children.end());
  for (const auto& child : children) {
    const std::string name = child.filename().string();
    // If the status fails, ec is set and the child is treated as a file.
    const bool is_dir = fs::is_directory(fs::symlink_status(child, ec));
    plan_merge(
        child,
        is_dir ? paths::child_dir_or_join(dest, name) : paths::find_child_file_ci(dest, name).value_or(dest / name),
        plan);
  }
}

// Applies a plan so that each destination file always holds its old or its new content:
// new files are staged beside their targets, old ones kept (hard link, else copy) in a
// folder of the game root, and renames swap them in. Any failure undoes what was done.
class Transaction {
public:
  // id_ names both the keep folder and every staged file of this run.
  Transaction(const fs::path& root, Clock& clock) : clock_(clock), id_(util::uuid_v4().substr(0, 8)) {
    keep_dir_ = root / (".brimvale-import-" + id_);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // Every copy is staged before the first rename, so a copy failure touches no existing file. Only
  // then is the keep folder made and each file swapped in.
  void apply(const Plan& plan) {
    try {
      for (const auto& dir : plan.dirs) make_dir(dir);
      for (const auto& op : plan.files) stage(op);
      // create_directory returning false without an error means the folder already exists, which
      // is accepted.
      check(fs::create_directory(keep_dir_, ec_) || !ec_);
      for (size_t i = 0; i < plan.files.size(); ++i) commit(plan.files[i], staged_[i], i);
    } catch (...) {
      roll_back();
      throw;
    }
    finish();
  }

private:
  struct Committed {
    fs::path dest;
    std::optional<fs::path> kept;
  };

  void check(bool ok) {
    if (!ok) throw os_error(ec_);
  }

  // An existing folder is reused and not recorded, so roll_back removes only the folders it
  // created.
  void make_dir(const fs::path& dir) {
    const auto status = fs::symlink_status(dir, ec_);
    if (fs::is_directory(status)) return;
    if (!fs::create_directory(dir, ec_)) {
      if (!ec_) ec_ = std::make_error_code(std::errc::not_a_directory);  // a file holds the name
      check(false);
    }
    created_dirs_.push_back(dir);
  }

  // The temp name is recorded before the copy, so roll_back also removes a partial copy. staged_
  // indexes line up with plan.files, which commit relies on.
  void stage(const FileOp& op) {
    const fs::path temp = op.dest.parent_path() / ("." + op.dest.filename().string() + ".brimvale-import-" + id_);
    staged_.push_back(temp);
    fs::copy_file(op.source, temp, fs::copy_options::overwrite_existing, ec_);
    check(!ec_);
  }

  // An existing destination is first kept as keep_dir_/index, as a link copy for a link or a hard
  // link for a file, and then the staged file is renamed over it. If the rename fails, the keep
  // copy is removed and the op is not recorded, since the destination was not changed.
  void commit(const FileOp& op, const fs::path& temp, size_t index) {
    Committed done{op.dest, std::nullopt};
    const auto status = fs::symlink_status(op.dest, ec_);
    if (fs::exists(status)) {
      const fs::path kept = keep_dir_ / std::to_string(index);
      if (fs::is_symlink(status)) {
        fs::copy_symlink(op.dest, kept, ec_);
      } else {
        fs::create_hard_link(op.dest, kept, ec_);
        if (ec_) fs::copy_file(op.dest, kept, ec_);  // another file system, or no links there
      }
      check(!ec_);
      done.kept = kept;
    }
    fs::rename(temp, op.dest, ec_);
    if (ec_) {
      std::error_code ignored;
      if (done.kept) fs::remove(*done.kept, ignored);
      check(false);
    }
    committed_.push_back(std::move(done));
  }

  // Undoes commits newest first: kept files are renamed back and new files removed. Errors are
  // ignored so every step is tried. Then staged temps are removed, and created folders from the
  // deepest up.
  void roll_back() noexcept {
    std::error_code ec;
    for (auto it = committed_.rbegin(); it != committed_.rend(); ++it) {
      if (it->kept) {
        fs::rename(*it->kept, it->dest, ec);
      } else {
        fs::remove(it->dest, ec);
      }
    }
    for (const auto& temp : staged_) fs::remove(temp, ec);
    for (auto it = created_dirs_.rbegin(); it != created_dirs_.rend(); ++it) fs::remove(*it, ec);  // only if empty
    finish();
  }

  // Removes the keep folder on success and after a roll back alike.
  void finish() noexcept {
    try {
      remove_path_robust(keep_dir_, clock_);
    } catch (const std::exception&) {
      // Only copies of replaced files; nothing the installation needs.
    }
  }

  Clock& clock_;
  std::string id_;
  fs::path keep_dir_;
  std::error_code ec_;
  std::vector<fs::path> created_dirs_;
  std::vector<fs::path> staged_;
  std::vector<Committed> committed_;
};

// A missing or non-string value gives nothing.
std::optional<std::string> text_of(const nlohmann::json& meta, const char* key) {
  const auto it = meta.find(key);
  if (it == meta.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

ImportOutcome import_setup(const std::string& zip_raw, const std::string& target_raw, const UserData& user_data,
                           Clock& clock) {
  const fs::path zip = paths::from_text(paths::validate_input_path(zip_raw));
  const fs::path target = paths::from_text(paths::validate_input_path(target_raw));
  std::error_code ec;
  if (!fs::is_regular_file(zip, ec)) throw CommandError("ENOENT", "Backup file does not exist.");
  if (util::ascii_lower(zip.extension().string()) != ".zip")
    throw CommandError::invalid_path("Backup file must be a .zip archive.");
  if (!fs::is_directory(target, ec)) throw CommandError("ENOENT", "Target World of Warcraft directory does not exist.");
  const fs::path root = paths::require_game_root(target);
  // Runs before extraction so an unwritable installation costs no unpacking.
  write_test(root, clock);

  // The Scratch lives until the function returns, so the extracted files exist while the
  // Transaction copies them.
  const Scratch scratch(user_data, clock);
  extract_zip_archive(zip, scratch.path());
  const nlohmann::json meta = read_metadata(scratch.path());

  ImportOutcome outcome;
  Plan plan;
  std::vector<std::string> planned;
  // Non-string items are dropped without being listed as skipped.
  for (const auto& value : meta["includedPaths"]) {
    if (!value.is_string()) continue;
    const std::string text = value.get<std::string>();
    const auto form = allowed_form(text);
    if (!form) {
      outcome.skipped.push_back(text);
      continue;
    }
    const fs::path source = scratch.path() / paths::from_text(*form);
    // Decides whether join_ci matches the last part as a file or a folder.
    const bool is_file = fs::is_regular_file(fs::symlink_status(source, ec));
    const fs::path dest = join_ci(root, *form, is_file);
    // join_ci may follow existing folders, so the result is checked to stay under the root. An
    // item missing from the archive is reported as skipped.
    if (!paths::is_within(paths::path_text(dest), paths::path_text(root)) || !exists_no_follow(source)) {
      outcome.skipped.push_back(text);
      continue;
    }
    // Parents of the item itself ("WTF" for "WTF/Account") are created as needed.
    for (fs::path parent = dest.parent_path();
         parent != root && paths::is_within(paths::path_text(parent), paths::path_text(root));
         parent = parent.parent_path()) {
      // Walking up from the deepest parent and inserting at the front keeps parents first. Repeats
      // from other items are harmless because make_dir skips existing folders.
      if (!exists_no_follow(parent)) plan.dirs.insert(plan.dirs.begin(), parent);
    }
    plan_merge(source, dest, plan);
    outcome.restored.push_back(*form);
  }

  // Applied only after every item is planned, so skipped items never stop the others.
  Transaction(root, clock).apply(plan);

  outcome.backup_type = text_of(meta, "backupType");
  outcome.created_at = text_of(meta, "createdAt");
  outcome.source_dir = text_of(meta, "sourceWowDir");
  return outcome;
}

}  // namespace brimvale::backup
