/*
 * Maps request paths to keys of the interface's asset store, and keys to MIME types. asset_key_for
 * decodes and checks a request path so that a key can only name a file below the interface root;
 * mime_type_for then picks the Content-Type from the key's extension.
 */
#include "shell/assets.h"

#include "util/strings.h"

#include <array>
#include <utility>

namespace brimvale::shell {

std::string_view mime_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> types = {{
      {".html", "text/html"},    {".js", "text/javascript"},    {".mjs", "text/javascript"},
      {".css", "text/css"},      {".json", "application/json"}, {".map", "application/json"},
      {".svg", "image/svg+xml"}, {".png", "image/png"},         {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},   {".gif", "image/gif"},         {".webp", "image/webp"},
      {".avif", "image/avif"},   {".ico", "image/x-icon"},      {".woff", "font/woff"},
      {".woff2", "font/woff2"},  {".ttf", "font/ttf"},          {".otf", "font/otf"},
      {".mp3", "audio/mpeg"},    {".mp4", "video/mp4"},         {".webm", "video/webm"},
      {".txt", "text/plain"},
  }};
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  // Only a dot after the last slash starts an extension: "v1.2/readme" has none, while
  // "assets/App.JS" yields ".js" and so text/javascript.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  const std::string ext = util::ascii_lower(path.substr(dot));
  for (const auto& [e, type] : types) {
    if (ext == e) return type;
  }
  return "application/octet-stream";
}

namespace {

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> asset_key_for(std::string_view request_path) {
  request_path = request_path.substr(0, request_path.find_first_of("?#"));
  std::string decoded;
  for (std::size_t i = 0; i < request_path.size(); ++i) {
    const char c = request_path[i];
    if (c == '%') {
      // A percent sign needs two hex digits after it; "%4" at the end or "%zz" rejects the whole
      // path.
      if (i + 2 >= request_path.size()) return std::nullopt;
      const int hi = hex(request_path[i + 1]);
      const int lo = hex(request_path[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      decoded += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      decoded += c;
    }
  }
  while (!decoded.empty() && decoded.front() == '/') decoded.erase(0, 1);
  if (decoded.empty()) return std::string("index.html");
  if (decoded.find('\\') != std::string::npos || decoded.find('\0') != std::string::npos) return std::nullopt;
  // Segments are checked after decoding, so "%2e%2e" is rejected just like "..", and a decoded
  // "%2F" acts as a separator. An empty segment in the middle, as in "a//b", is refused here.
  std::size_t start = 0;
  while (start <= decoded.size()) {
    const auto end = decoded.find('/', start);
    const auto part =
        std::string_view(decoded).substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == ".." || part == "." || (part.empty() && end != std::string::npos)) return std::nullopt;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // A trailing slash leaves an empty last segment that the loop lets pass; this check rejects it,
  // e.g. for "docs/".
  if (decoded.back() == '/') return std::nullopt;
  return decoded;
}

}  // namespace brimvale::shell
