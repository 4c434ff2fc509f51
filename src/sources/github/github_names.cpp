/*
 * Validates and normalises the owner, repository and ref strings that go into GitHub addresses and
 * git arguments, throwing INVALID_REPO for names that fail.
 */
#include "sources/github/github_names.h"

#include "errors/command_error.h"
#include "util/strings.h"

namespace brimvale::github {

namespace {

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

std::string checked_name(std::string_view raw, const char* what) {
  std::string name = util::trim(raw);
  while (name.ends_with(".git")) name.resize(name.size() - 4);
  bool ok = !name.empty() && name.size() <= 100 && name != "." && name != "..";
  for (char c : name) ok = ok && is_name_char(c);
  if (!ok) throw CommandError("INVALID_REPO", std::string("Invalid GitHub ") + what + ".");
  return name;
}

}  // namespace

std::string owner_name(std::string_view raw) { return checked_name(raw, "owner"); }
std::string repository_name(std::string_view raw) { return checked_name(raw, "repository"); }

bool is_valid_ref(std::string_view ref) {
  if (ref.empty() || ref.size() > 200) return false;
  // Checked before the segment scan, so a name with a space or backslash fails at once.
  for (char c : ref)
    if (!is_name_char(c) && c != '/') return false;
  size_t start = 0;
  for (;;) {
    const size_t end = ref.find('/', start);
    const std::string_view segment = ref.substr(start, end == std::string_view::npos ? ref.npos : end - start);
    // "a/../b" fails at its middle segment; "release/1.0" passes, since "1.0" is neither "." nor
    // "..".
    if (segment == "." || segment == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

std::string strip_ref(std::string_view raw, bool strip_tags) {
  std::string ref = util::trim(raw);
  if (ref.starts_with("refs/heads/")) {
    ref.erase(0, 11);
  } else if (strip_tags && ref.starts_with("refs/tags/")) {
    ref.erase(0, 10);
  }
  return ref;
}

std::string checked_ref(std::string ref) {
  if (!is_valid_ref(ref)) throw CommandError("INVALID_REPO", "Invalid GitHub branch or tag.");
  return ref;
}

}  // namespace brimvale::github
