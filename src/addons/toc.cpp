/*
 * Reads and edits addon .toc text. It splits the text into lines and takes values from the first
 * Title and Version headers and the names on OptionalDeps and LoadOnDemand lines. It also rewrites
 * or appends a Version line. Titles are first decoded to code points, so colour and other '|'
 * escapes can be cut out by character count. Headers match as case-sensitive prefixes at the start
 * of a line.
 */
#include "addons/toc.h"

#include "util/strings.h"

namespace brimvale::toc {

namespace {

constexpr std::string_view kTitleKey = "## Title:";
constexpr std::string_view kVersionKey = "## Version:";
constexpr std::string_view kOptionalDepsKey = "## OptionalDeps:";
constexpr std::string_view kLoadOnDemandKey = "## LoadOnDemand:";

// An escape opened by one of these letters runs to the next '|', and one of these letters right
// after that bar is consumed too.
bool is_paired_escape_letter(char32_t c) {
  return c == 'A' || c == 'H' || c == 'T' || c == 'a' || c == 'h' || c == 't';
}

// Titles are scanned by character, not byte: a colour escape is ten characters long.
std::u32string decode_utf8(std::string_view s) {
  // Decoding is lenient: the lead byte alone sets the length, continuation bytes are not checked,
  // and a sequence cut off at the end uses only the bytes left.
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
    if (i + len > s.size()) len = s.size() - i;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
}

// Matches only at the very start of the line and is case-sensitive, so an indented header is not
// recognised.
bool header_line(std::string_view line, std::string_view key) {
  return line.size() >= key.size() && line.substr(0, key.size()) == key;
}

}  // namespace

// Example: "a\r\nb\n" gives {"a", "b"}: a trailing newline adds no empty line, and a '\r' is
// dropped only before a '\n'. The views point into text, which must outlive them.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}

std::string strip_title_escapes(std::string_view title) {
  const std::u32string s = decode_utf8(title);
  const size_t n = s.size();
  std::string out;
  size_t i = 0;
  while (i < n) {
    const char32_t c = s[i];
    if (c != U'|' || i + 1 >= n) {
      util::append_utf8(out, c);
      ++i;
      continue;
    }
    const char32_t next = s[i + 1];
    if (next == U'c' || next == U'C') {
      // Example: "|cffff0000Red|r" drops the ten-character "|cffff0000" and the two-character
      // "|r", leaving "Red"; with fewer than ten characters left, the bar is kept as text.
      if (n - i >= 10) {
        i += 10;
      } else {
        out.push_back('|');
        ++i;
      }
    } else if (next == U'r' || next == U'R') {
      i += 2;
    } else if (is_paired_escape_letter(next)) {
      // With no closing '|', the bar is kept literally and scanning resumes on the letter.
      const size_t close = s.find(U'|', i + 2);
      if (close == std::u32string::npos) {
        out.push_back('|');
        ++i;
      } else {
        i = close + 1;
        if (i < n && is_paired_escape_letter(s[i])) ++i;
      }
    } else {
      // Any other letter after '|' keeps the bar and lets that letter be handled on its own.
      out.push_back('|');
      ++i;
    }
  }
  return out;
}

std::optional<std::string> title_from(std::string_view text) {
  for (std::string_view line : lines(text)) {
    if (!header_line(line, kTitleKey)) continue;
    // Only the first Title line counts: if it is empty after stripping, the result is nothing even
    // when a later Title line has text.
    std::string title = util::trim(strip_title_escapes(util::trim(line.substr(kTitleKey.size()))));
    if (title.empty()) return std::nullopt;
    return title;
  }
  return std::nullopt;
}

std::optional<std::string> version_from(std::string_view text) {
  for (std::string_view line : lines(text)) {
    if (!header_line(line, kVersionKey)) continue;
    // The value starts after the first ':', which is the key's own colon because the key prefix
    // matched.
    std::string value = util::trim(line.substr(line.find(':') + 1));
    if (value.empty()) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

std::vector<std::string> dependencies_from(std::string_view text) {
  std::vector<std::string> out;
  for (std::string_view line : lines(text)) {
    if (!header_line(line, kOptionalDepsKey) && !header_line(line, kLoadOnDemandKey)) continue;
    // Both keys are 16 characters long, so one offset skips either. Example: "## OptionalDeps: A,
    // ,B" adds A and B; empty pieces are dropped, and every matching line adds to the list.
    std::string_view rest = line.substr(kOptionalDepsKey.size());
    for (;;) {
      const size_t comma = rest.find(',');
      if (std::string piece = util::trim(rest.substr(0, comma)); !piece.empty()) out.push_back(std::move(piece));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return out;
}

std::string with_version(std::string_view content, std::string_view version) {
  const std::string new_line = std::string(kVersionKey) + " " + std::string(version);
  for (std::string_view line : lines(content)) {
    if (line.size() > 10 && header_line(line, kVersionKey)) {
      // Replace the line where it stands (an identical text earlier in the file, e.g. inside
      // a "### Version:" comment, must not be touched instead).
      const size_t at = static_cast<size_t>(line.data() - content.data());
      std::string out(content.substr(0, at));
      out += new_line;
      // Because the line view points into content, the bytes after it, including any "\r\n", are
      // kept; "## Version: 1.0\r\n" with 2.0 becomes "## Version: 2.0\r\n".
      out += content.substr(at + line.size());
      return out;
    }
  }
  // With no Version line, a new one is appended after "\r\n", whether or not the content already
  // ends in a line break.
  return std::string(content) + "\r\n" + new_line;
}

}  // namespace brimvale::toc
