/*
 * Small text helpers: trimming of ASCII and some Unicode white space, ASCII-only case mapping and
 * comparison, substring replacement, and UTF-8 checking and encoding. The case functions change
 * only the bytes A–Z and a–z, so multi-byte UTF-8 passes through them unchanged.
 */
#include "util/strings.h"

#include <algorithm>

namespace brimvale::util {

namespace {
// Space, tab, line feed, vertical tab, form feed and carriage return.
bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Length of a UTF-8 encoded white-space character at the start of s (Unicode White_Space
// outside ASCII: U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
size_t unicode_space_prefix(std::string_view s) {
  // Each test reads only bytes that the size check before it guarantees are there, and a match is
  // the UTF-8 encoding of one of the code points listed above.
  auto u = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  if (s.size() >= 2 && u(0) == 0xC2 && (u(1) == 0x85 || u(1) == 0xA0)) return 2;
  if (s.size() >= 3) {
    if (u(0) == 0xE1 && u(1) == 0x9A && u(2) == 0x80) return 3;
    if (u(0) == 0xE2 && u(1) == 0x80 && (u(2) <= 0x8A || u(2) == 0xA8 || u(2) == 0xA9 || u(2) == 0xAF)) return 3;
    if (u(0) == 0xE2 && u(1) == 0x81 && u(2) == 0x9F) return 3;
    if (u(0) == 0xE3 && u(1) == 0x80 && u(2) == 0x80) return 3;
  }
  return 0;
}

// Tries a 2-byte tail and then a 3-byte tail: "x" followed by C2 A0 gives 2.
size_t unicode_space_suffix(std::string_view s) {
  for (size_t len : {size_t(2), size_t(3)}) {
    if (s.size() >= len && unicode_space_prefix(s.substr(s.size() - len)) == len) return len;
  }
  return 0;
}
}  // namespace

std::string trim(std::string_view s) {
  // ASCII and Unicode spaces are removed in turn until neither matches, so a mixed run of both
  // goes, and an all-space string becomes empty.
  for (;;) {
    if (!s.empty() && is_space(static_cast<unsigned char>(s.front()))) {
      s.remove_prefix(1);
      continue;
    }
    if (size_t n = unicode_space_prefix(s)) {
      s.remove_prefix(n);
      continue;
    }
    break;
  }
  for (;;) {
    if (!s.empty() && is_space(static_cast<unsigned char>(s.back()))) {
      s.remove_suffix(1);
      continue;
    }
    if (size_t n = unicode_space_suffix(s)) {
      s.remove_suffix(n);
      continue;
    }
    break;
  }
  return std::string(s);
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), lower);
  return out;
}

std::string ascii_upper(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), upper);
  return out;
}

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

bool starts_with_ci(std::string_view s, std::string_view prefix) {
  // The size check comes first, so substr never starts past the end.
  return s.size() >= prefix.size() && equals_ci(s.substr(0, prefix.size()), prefix);
}

bool equals_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  // An empty `from` would match at every position, and with an empty `to` the loop would never
  // advance.
  if (from.empty()) return s;
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    // Skipping past the inserted text keeps it from being searched again: replace_all("aa", "a",
    // "aa") gives "aaaa" and stops.
    pos += to.size();
  }
  return s;
}

bool is_valid_utf8(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t len;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The lead byte fixes the length; continuation bytes (10xxxxxx) and bytes 0xF8 and above are
    // refused as leads.
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else
      return false;
    // A sequence cut off by the end of the text is invalid.
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Refuses overlong forms (C0 80 decodes to 0 in two bytes), values above U+10FFFF and
    // surrogates (ED A0 80 is U+D800).
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

// For U+00E9: 0xC0 | (0xE9 >> 6) = C3 and 0x80 | (0xE9 & 0x3F) = A9.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace brimvale::util
