#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace brimvale::shell {

struct Asset {
  std::string_view bytes;
  std::string_view mime_type;
  bool is_document = false;  // an HTML page: gets the content security policy
  // The same file compressed at build time; empty where compression would not pay.
  std::string_view gzip;
  std::string_view brotli;
};

// The bytes to send for `asset` and their Content-Encoding ("" for the file as it is).
struct EncodedAsset {
  std::string_view bytes;
  std::string_view encoding;
};

// Picks the smallest variant the client accepts by its Accept-Encoding header: weights
// ("q=") are honoured, "*" covers codings not named, q=0 refuses; among equal weights brotli
// beats gzip beats the plain file. The plain file is the answer when nothing else fits.
EncodedAsset pick_encoding(const Asset& asset, std::string_view accept_encoding);

// The interface files the transports serve.
class AssetSource {
public:
  virtual ~AssetSource() = default;
  // `key` is a path relative to the interface root, e.g. "index.html", "assets/x.js".
  virtual std::optional<Asset> find(std::string_view key) const = 0;
};

// MIME type by file extension (ASCII case ignored); "application/octet-stream" if unknown.
std::string_view mime_type_for(std::string_view path);

// The asset key for a request path: query and fragment dropped, percent escapes decoded,
// "/" and "" become "index.html". Nothing for paths that try to leave the root ("..",
// backslashes, NUL) so they can never name anything.
std::optional<std::string> asset_key_for(std::string_view request_path);

}  // namespace brimvale::shell
