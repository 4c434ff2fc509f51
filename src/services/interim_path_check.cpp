/*
 * Validates a user-typed absolute path. It trims the text, strips surrounding double quotes, and
 * rejects empty text, NUL, URLs and characters such as quotes, angle brackets and pipes. It then
 * collapses repeated slashes.
 */
#include "services/interim_path_check.h"

#include "bridge/command_error.h"
#include "util/strings.h"

namespace brimvale {

std::filesystem::path interim_validate_input_path(const std::string& raw) {
  std::string t = util::trim(raw);
  const auto first = t.find_first_not_of('"');
  // Keeps the span between the first and last non-quote characters, so "\"/a/b\"" becomes "/a/b"
  // and text of quotes only becomes empty.
  t = first == std::string::npos ? std::string() : t.substr(first, t.find_last_not_of('"') - first + 1);
  if (t.empty() || t.find('\0') != std::string::npos) throw CommandError::invalid_path("Path is required.");
  const std::string lower = util::ascii_lower(t);
  if (lower.starts_with("http://") || lower.starts_with("https://") || lower.starts_with("file:"))
    throw CommandError::invalid_path("URL paths are not allowed.");
  if (t.find_first_of("\n\r\"<>^|") != std::string::npos)
    throw CommandError::invalid_path("Path contains invalid characters.");
  if (t[0] != '/') throw CommandError::invalid_path("Path must be an absolute path.");
  std::string collapsed;
  for (char c : t) {
    if (c == '/' && !collapsed.empty() && collapsed.back() == '/') continue;
    collapsed += c;
  }
  return collapsed;
}

}  // namespace brimvale
