#include "shell/assets.h"

#include "util/strings.h"

#include <algorithm>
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
  std::size_t start = 0;
  while (start <= decoded.size()) {
    const auto end = decoded.find('/', start);
    const auto part =
        std::string_view(decoded).substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == ".." || part == "." || (part.empty() && end != std::string::npos)) return std::nullopt;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (decoded.back() == '/') return std::nullopt;
  return decoded;
}

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The weight of a "q=" value in thousandths; a malformed value counts as 0 (refused).
int weight_of(std::string_view q) {
  q = trim(q);
  if (q.empty() || (q[0] != '0' && q[0] != '1')) return 0;
  int whole = q[0] - '0';
  int fraction = 0;
  int digits = 0;
  if (q.size() > 1) {
    if (q[1] != '.') return 0;
    for (char c : q.substr(2)) {
      if (c < '0' || c > '9' || digits == 3) return 0;
      fraction = fraction * 10 + (c - '0');
      ++digits;
    }
  }
  while (digits++ < 3) fraction *= 10;
  if (whole == 1 && fraction > 0) return 0;  // above 1
  return whole * 1000 + fraction;
}

struct Weights {
  int brotli = -1;  // -1: not named
  int gzip = -1;
  int identity = -1;
  int any = -1;
};

Weights parse_accept_encoding(std::string_view header) {
  Weights w;
  while (!header.empty()) {
    const auto comma = header.find(',');
    std::string_view item = header.substr(0, comma);
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    const auto semi = item.find(';');
    const std::string name = util::ascii_lower(trim(item.substr(0, semi)));
    int weight = 1000;
    if (semi != std::string_view::npos) {
      std::string_view params = item.substr(semi + 1);
      while (!params.empty()) {
        const auto next = params.find(';');
        const std::string_view param = trim(params.substr(0, next));
        params = next == std::string_view::npos ? std::string_view() : params.substr(next + 1);
        if (param.size() >= 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=') {
          weight = weight_of(param.substr(2));
        }
      }
    }
    if (name == "br") w.brotli = std::max(w.brotli, weight);
    if (name == "gzip" || name == "x-gzip") w.gzip = std::max(w.gzip, weight);
    if (name == "identity") w.identity = std::max(w.identity, weight);
    if (name == "*") w.any = std::max(w.any, weight);
  }
  return w;
}

}  // namespace

EncodedAsset pick_encoding(const Asset& asset, std::string_view accept_encoding) {
  const Weights w = parse_accept_encoding(accept_encoding);
  const auto named_or_any = [&](int named) { return named >= 0 ? named : std::max(w.any, 0); };
  EncodedAsset best{asset.bytes, ""};
  // The plain file is always acceptable unless refused outright.
  int best_weight = w.identity >= 0 ? w.identity : (w.any == 0 ? 0 : 1);
  const auto consider = [&](std::string_view bytes, std::string_view name, int weight) {
    if (bytes.empty() || weight <= 0 || weight < best_weight) return;
    if (weight == best_weight && !best.encoding.empty()) return;  // keep the earlier, smaller one
    best = {bytes, name};
    best_weight = weight;
  };
  consider(asset.brotli, "br", named_or_any(w.brotli));
  consider(asset.gzip, "gzip", named_or_any(w.gzip));
  return best;
}

}  // namespace brimvale::shell
