/*
 * Formats the page's console lines and appends them to the developer-mode log. format_line does
 * the filtering and stamping: it drops empty messages, warning levels, lines containing a
 * credential word and lines matching a noise fragment, all compared in lower case. write adds the
 * developer-mode check and the file handling, and swallows every error.
 */
#include "appdata/dev_log.h"

#include "util/clock.h"
#include "util/strings.h"
#include "util/time_format.h"

#include <fstream>

namespace brimvale {

namespace {

// Credential words are matched as substrings, so a message containing "tokens" or "api_keys" is
// also dropped.
const std::vector<std::string>& drop_words() {
  static const std::vector<std::string> words{"password", "token",      "secret", "apikey",
                                              "api_key",  "credential", "bearer"};
  return words;
}

}  // namespace

DevLog::DevLog(const UserData& user_data, const SettingsStore& settings, std::vector<std::string> ad_host_fragments,
               Clock& clock)
    : user_data_(user_data), settings_(settings), clock_(clock) {
  // resize pads a shorter list with empty strings, which format_line skips, and cuts a longer one
  // to four.
  ad_host_fragments.resize(4);  // the configuration names exactly four advertising hosts
  noise_ = {"webpack-dev-server",
            "[hmr]",
            "react devtools",
            "cross-origin-opener-policy",
            "blocked script execution in 'about:blank'",
            "allow-scripts",
            ad_host_fragments[0],
            ad_host_fragments[1],
            ad_host_fragments[2],
            "googletag",
            "prebid",
            ad_host_fragments[3],
            "imasdk",
            "$_headscript"};
  // Lower-casing the fragments once lets format_line compare them directly against the lower-cased
  // message.
  for (auto& fragment : noise_) fragment = util::ascii_lower(fragment);
}

std::optional<std::string> DevLog::format_line(const std::string& level, const std::string& message) const {
  const std::string text = util::trim(message);
  if (text.empty()) return std::nullopt;
  std::string lvl = util::trim(level);
  if (lvl.empty()) lvl = "log";
  // Any level containing "warn" in any case, such as "Warning", drops the line.
  if (util::contains(util::ascii_lower(lvl), "warn")) return std::nullopt;
  const std::string lower = util::ascii_lower(text);
  for (const auto& word : drop_words())
    if (util::contains(lower, word)) return std::nullopt;
  for (const auto& fragment : noise_)
    if (!fragment.empty() && util::contains(lower, fragment)) return std::nullopt;
  // For message " done " with an empty level the line is "[<UTC time>] [LOG] - done" followed by a
  // newline.
  return "[" + util::format_utc_seconds(clock_.wall_now()) + "] [" + util::ascii_upper(lvl) + "] - " +
         util::replace_all(text, "webpack://", "[source]") + "\n";
}

void DevLog::write(const std::string& level, const std::string& message) const noexcept {
  try {
    if (!settings_.load().devMode) return;
    auto line = format_line(level, message);
    if (!line) return;
    const auto file = path();
    std::error_code ec;
    std::uintmax_t size = std::filesystem::file_size(file, ec);
    // A missing or unreadable file counts as empty, so the line is appended and the file created.
    if (ec) size = 0;
    // When the line would take the file past the limit, the file is truncated and restarted with
    // this line, so it stays within the limit unless one line alone is larger.
    const bool append = size + line->size() <= kDevLogLimitBytes;
    std::ofstream out(file, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    out << *line;
  } catch (...) {
    // Logging never disturbs the page.
  }
}

}  // namespace brimvale
