/*
 * Downloads an http(s) URL into the user data folder under a cleaned file name and keeps the file
 * only when it starts like a ZIP archive. `download` checks the URL text and the name before any
 * network work, then hands a `FileSink` to the HTTP client. The client calls `on_head` first,
 * which checks the status and creates the file, and then `on_data` for each chunk, which writes
 * it, keeps the first two bytes and sends throttled progress. After `send` returns, `download`
 * closes the file, checks those two bytes, and either deletes the file or sends a last report at
 * 90 percent.
 */
#include "net/zip_download.h"
#include "fs/file_io.h"

#include "fs/robust_fs.h"

#include "net/http_status.h"
#include "util/clock.h"
#include "util/strings.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace brimvale {

namespace {

bool is_kept_char(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

// The last component of a path written with either separator ("a/b/" -> "b").
std::string_view last_component(std::string_view path) {
  // Drops trailing separators and "." components before taking the name: "a/b/./" gives tail ""
  // then "." and finally "b"; a bare "." gives an empty name.
  for (;;) {
    const auto cut = path.find_last_of("/\\");
    std::string_view tail = cut == std::string_view::npos ? path : path.substr(cut + 1);
    if (cut == std::string_view::npos) return tail == "." ? std::string_view() : tail;
    if (!tail.empty() && tail != ".") return tail;
    path = path.substr(0, cut);
  }
}

// Number of bytes of the UTF-8 sequence starting at s[i] (1 for a stray byte).
size_t utf8_length(std::string_view s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  // The lead byte sets the length (below 0x80: 1; 110xxxxx: 2; 1110xxxx: 3; 11110xxx: 4); a
  // continuation byte or an invalid lead counts as 1.
  size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
  // A sequence cut off by the end or with a bad continuation byte is one stray byte, so a whole
  // valid sequence such as the two bytes of "é" becomes a single '_'.
  if (i + len > s.size()) return 1;
  for (size_t k = 1; k < len; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return len;
}

unsigned percent_of(std::uint64_t loaded, std::uint64_t total) {
  // With no announced length the bar stays at 10; otherwise 50 of 200 bytes gives round(22.5) =
  // 23, and the clamp holds 90 when more arrives than was announced.
  if (total == 0) return 10;
  const double share = std::round(static_cast<double>(loaded) / static_cast<double>(total) * 90.0);
  return static_cast<unsigned>(std::clamp(share, 0.0, 90.0));
}

// A file that turned out not to be an archive is removed; a failure to do so changes nothing
// for the caller, who gets the "not a ZIP" error either way.
void remove_rejected_download(const std::filesystem::path& path, Clock& clock) {
  // Only CommandError is swallowed; any other exception still reaches the caller.
  try {
    remove_path_robust(path, clock);
  } catch (const CommandError&) {
  }
}

// Writes the body to the file as it arrives and reports progress.
class FileSink : public http::ResponseHandler {
public:
  // `last_report_` starts one second back so the first chunk is reported at once. `on_progress_`
  // is held by reference, so the sink must not outlive the caller's function.
  FileSink(std::filesystem::path path, const ZipDownloader::ProgressFn& on_progress, Clock& clock)
      : path_(std::move(path)),
        on_progress_(on_progress),
        clock_(clock),
        last_report_(clock_.now() - std::chrono::seconds(1)) {}

  void on_head(const http::ResponseHead& head) override {
    // A non-2xx status throws before the file exists, so an error page is never written to disk.
    if (head.status < 200 || head.status > 299)
      throw CommandError::io("Download failed: " + http::status_line(head.status));
    // A missing Content-Length leaves total at 0, which `percent_of` shows as 10.
    total_ = head.content_length.value_or(0);
    file_ = std::make_unique<file_io::FileWriter>(path_);
  }

  // Relies on `on_head` having run, since `file_` is created there.
  void on_data(std::string_view chunk) override {
    if (chunk.empty()) return;
    // Collects the first two bytes across chunks, so a first chunk of one byte still works.
    for (size_t i = 0; i < chunk.size() && magic_.size() < 2; ++i) magic_.push_back(chunk[i]);
    file_->write(chunk);
    loaded_ += chunk.size();
    if (on_progress_) {
      const auto now = clock_.now();
      // At most one report per kProgressInterval; bytes in between are counted but not reported.
      if (now - last_report_ >= ZipDownloader::kProgressInterval) {
        last_report_ = now;
        on_progress_({loaded_, total_, percent_of(loaded_, total_)});
      }
    }
  }

  // Closing before the ZIP check lets a failure that only shows on close surface first; `file_` is
  // null when no head arrived.
  void finish() {
    if (file_) file_->close();
  }
  // ZIP archives start with "PK"; an empty or one-byte body never matches.
  bool looks_like_zip() const { return magic_ == "PK"; }
  DownloadProgress final_progress() const { return {loaded_, total_, 90}; }

private:
  std::filesystem::path path_;
  const ZipDownloader::ProgressFn& on_progress_;
  Clock& clock_;
  std::chrono::steady_clock::time_point last_report_;
  std::unique_ptr<file_io::FileWriter> file_;
  std::string magic_;
  std::uint64_t loaded_ = 0;
  std::uint64_t total_ = 0;
};

}  // namespace

// "dir/My Addon (v2).ZIP" becomes "My_Addon__v2_.ZIP" and keeps its own ".ZIP", since the suffix
// check ignores case.
std::optional<std::string> zip_file_name_for(std::string_view wanted) {
  const std::string name = util::trim(last_component(wanted));
  // Checked on the raw component, so "a..zip" is refused as well.
  if (name.empty() || util::contains(name, "..")) return std::nullopt;
  std::string safe;
  for (size_t i = 0; i < name.size();) {
    const size_t len = utf8_length(name, i);
    safe.push_back(len == 1 && is_kept_char(static_cast<unsigned char>(name[i])) ? name[i] : '_');
    i += len;
  }
  const auto first = safe.find_first_not_of('_');
  // "__x__" becomes "x"; a name made only of '_' becomes empty and then "addon.zip".
  safe = first == std::string::npos ? std::string() : safe.substr(first, safe.find_last_not_of('_') - first + 1);
  if (safe.empty()) safe = "addon.zip";
  // A name of three characters or fewer always gains the suffix: "zip" becomes "zip.zip".
  if (safe.size() < 4 || !util::equals_ci(std::string_view(safe).substr(safe.size() - 4), ".zip")) safe += ".zip";
  return safe;
}

ZipDownloader::ZipDownloader(const BuildConfig& config, const UserData& user_data, Clock& clock)
    : client_(config), user_data_(user_data), clock_(clock) {}

std::filesystem::path ZipDownloader::download(const std::string& url, const std::string& file_name,
                                              const ProgressFn& on_progress) const {
  const std::string url_text = util::trim(url);
  if (!url_text.starts_with("https://") && !url_text.starts_with("http://"))
    throw CommandError("INVALID_URL", "Download URL must be HTTP(S).");
  const std::filesystem::path dir = user_data_.dir();
  const auto name = zip_file_name_for(file_name);
  if (!name) throw CommandError::invalid_path("Invalid ZIP file name.");
  auto parsed = http::parse_http_url(url_text);
  if (!parsed)
    throw http::TransportError(http::FailureKind::Other, "builder error", {"invalid URL"}).to_command_error();

  http::Request request;
  request.url = *parsed;
  request.headers.set("Accept", "*/*");
  request.timeout = kTimeout;

  const std::filesystem::path path = dir / *name;
  FileSink sink(path, on_progress, clock_);
  try {
    client_.send(request, sink);
  } catch (const http::TransportError& e) {
    throw e.to_command_error();
  }
  sink.finish();
  if (!sink.looks_like_zip()) {
    remove_rejected_download(path, clock_);
    throw CommandError::io("Download URL did not return a ZIP archive");
  }
  // The last report is sent only after the ZIP check has passed.
  if (on_progress) on_progress(sink.final_progress());
  return path;
}

}  // namespace brimvale
