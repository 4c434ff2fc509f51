/*
 * Extracts ZIP archives with libzip into a destination folder, refusing names and folder links
 * that would lead outside it. extract_zip_archive opens the archive through open_archive, which
 * retries only failures to open or read the file. It checks every entry name with
 * safe_entry_components and creates parent folders through make_dirs. Each file is then streamed
 * in chunks while the total expanded size is counted against the limits. Link entries are skipped,
 * and execute bits are restored only when the limits ask for it.
 */
#include "fs/zip_extract.h"
#include "fs/file_io.h"
#include "fs/in_flight.h"

#include "errors/command_error.h"
#include "errors/os_error.h"

#include <zip.h>

#include <sys/stat.h>
#include <cctype>
#include <memory>
#include <set>

namespace brimvale {

namespace fs = std::filesystem;

namespace {

constexpr const char* kZipSlipMessage = "Security Violation: Zip entry attempts path traversal outside AddOns folder.";

// Raised for every unsafe name and for any link met on the way to a target.
CommandError zip_slip() { return CommandError("ZIP_SLIP", kZipSlipMessage); }

struct ArchiveCloser {
  // zip_discard closes without writing anything, which fits an archive opened read-only.
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct EntryCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

// These codes come from opening, reading or seeking the file itself, not from its contents.
bool is_open_failure(int code) { return code == ZIP_ER_OPEN || code == ZIP_ER_READ || code == ZIP_ER_SEEK; }

std::string zip_error_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

Archive open_archive(const fs::path& zip_path, const fs::path& dest, const std::function<void(int)>& before_retry) {
  std::optional<CommandError> last;
  // The destination is created on every attempt; a failure to create it is tolerated only on the
  // first attempt and thrown on any later one.
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::error_code ec;
    fs::create_directories(dest, ec);
    if (ec) {
      if (attempt > 0) throw os_error(ec);
      last = os_error(ec);
    } else {
      int code = 0;
      if (zip_t* z = zip_open(zip_path.c_str(), ZIP_RDONLY, &code)) return Archive(z);
      // A damaged archive will not heal by waiting; only failures to open the file are retried.
      if (!is_open_failure(code)) throw CommandError::io(zip_error_text(code));
      last = CommandError::io(zip_error_text(code));
    }
    // before_retry gets 0 and then 1, and is not called after the third attempt, as none follows.
    if (attempt < 2 && before_retry) before_retry(attempt);
  }
  throw last ? *last : CommandError::io("Failed to extract ZIP archive.");
}

bool is_executable_entry(zip_t* z, zip_uint64_t index) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(z, index, 0, &opsys, &attributes) != 0) return false;
  // For archives made on Unix the upper 16 bits of the external attributes hold the file mode;
  // e.g. 0100755 is a regular file with execute bits, while 0100644 has none.
  return opsys == ZIP_OPSYS_UNIX && S_ISREG(attributes >> 16) && ((attributes >> 16) & 0111) != 0;
}

bool is_symlink_entry(zip_t* z, zip_uint64_t index) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(z, index, 0, &opsys, &attributes) != 0) return false;
  return opsys == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16);
}

// Creates the folders of `components` below `dest`, refusing to pass through a link that
// someone planted there. `known` remembers folders already made safe in this extraction.
void make_dirs(const fs::path& dest, const std::vector<std::string>& components, size_t count,
               std::set<fs::path>& known) {
  fs::path current = dest;
  for (size_t i = 0; i < count; ++i) {
    current /= components[i];
    // known is keyed by full path, so each folder is inspected once per extraction.
    if (known.count(current)) continue;
    std::error_code ec;
    const auto status = fs::symlink_status(current, ec);
    // A link anywhere on the way is refused, even one that leads to a folder inside dest.
    if (fs::is_symlink(status)) throw zip_slip();
    if (!fs::exists(status)) {
      fs::create_directory(current, ec);
      // A failed create is accepted when a folder stands there anyway, e.g. one made at the same
      // moment elsewhere.
      if (ec && !fs::is_directory(fs::symlink_status(current))) throw os_error(ec);
    } else if (!fs::is_directory(status)) {
      throw os_error(std::make_error_code(std::errc::not_a_directory));
    }
    known.insert(current);
  }
}

}  // namespace

std::optional<std::vector<std::string>> safe_entry_components(std::string_view name) {
  // Worked example: "a//./b" gives [a, b]; "a\\..\\b" is refused at the ".." part; "/x" and "C:x"
  // are refused before splitting.
  if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
  if (name.front() == '/' || name.front() == '\\') return std::nullopt;  // root or UNC
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
    return std::nullopt;  // drive letter
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&]() -> bool {
    // ".." is refused wherever it appears, even where the result would stay inside, as in
    // "a/../b".
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
    return true;
  };
  for (char c : name) {
    if (c == '/' || c == '\\') {
      if (!flush()) return std::nullopt;
    } else {
      part.push_back(c);
    }
  }
  // The last part has no separator after it and is flushed here.
  if (!flush()) return std::nullopt;
  return parts;
}

void extract_zip_archive(const fs::path& zip_path, const fs::path& dest, const ExtractLimits& limits,
                         const std::function<void(int)>& before_retry) {
  // Both marks live until the function returns, including every exit by a throw.
  const InFlightMark reading(zip_path);
  const InFlightMark writing(dest);
  Archive archive = open_archive(zip_path, dest, before_retry);
  zip_t* z = archive.get();
  const zip_int64_t count = zip_get_num_entries(z, 0);
  if (count < 0) throw CommandError::io(zip_strerror(z));
  if (static_cast<std::uint64_t>(count) > limits.max_entries)
    throw CommandError::io("ZIP archive has too many entries (more than " + std::to_string(limits.max_entries) +
                           ") and was not extracted.");

  // dest was created by open_archive and, being seeded here, is never checked for being a link.
  std::set<fs::path> known_dirs{dest};
  std::uint64_t total = 0;
  std::vector<char> buffer(256 * 1024);
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    const char* raw_name = zip_get_name(z, i, ZIP_FL_ENC_GUESS);
    if (raw_name == nullptr) throw CommandError::io(zip_strerror(z));
    const std::string_view name(raw_name);
    auto parts = safe_entry_components(name);
    if (!parts) throw zip_slip();
    // name cannot be empty here, since safe_entry_components refuses that.
    const bool is_dir = name.back() == '/' || name.back() == '\\';
    if (parts->empty()) {
      if (is_dir) continue;  // "./" and the like: nothing to create
      throw zip_slip();
    }
    // Links inside archives are never recreated: they could point anywhere.
    if (!is_dir && is_symlink_entry(z, i)) continue;
    if (is_dir) {
      make_dirs(dest, *parts, parts->size(), known_dirs);
      continue;
    }
    // For a file only its parent folders are made, e.g. "a/b/c.txt" makes a and a/b.
    make_dirs(dest, *parts, parts->size() - 1, known_dirs);
    fs::path target = dest;
    for (const auto& p : *parts) target /= p;

    Entry entry(zip_fopen_index(z, i, 0));
    if (!entry) throw CommandError::io(zip_strerror(z));
    file_io::FileWriter out(target);
    for (;;) {
      const zip_int64_t n = zip_fread(entry.get(), buffer.data(), buffer.size());
      if (n < 0) throw CommandError::io(zip_file_strerror(entry.get()));
      if (n == 0) break;
      // total spans all entries and is checked before the write, so the chunk that crosses the
      // limit never reaches disk; nothing here removes files already written.
      total += static_cast<std::uint64_t>(n);
      if (total > limits.max_total_bytes)
        throw CommandError::io("ZIP archive expands to more than " + std::to_string(limits.max_total_bytes >> 20) +
                               " MiB and was not extracted completely.");
      out.write(std::string_view(buffer.data(), static_cast<size_t>(n)));
    }
    out.close();
    if (limits.keep_executable_bits && is_executable_entry(z, i)) {
      std::error_code ec;
      // All three execute bits are added, whichever of them the entry had.
      fs::permissions(target, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                      fs::perm_options::add, ec);
      if (ec) throw os_error(ec);
    }
  }
}

}  // namespace brimvale
