/*
 * Serves interface files compiled into the executable: find scans kUiFiles in order for an exact
 * path match and wraps its bytes and compressed variants as views.
 */
#include "shell/embedded/embedded_assets.h"

#include "shell/embedded/embedded_files.h"

namespace brimvale::shell {

namespace {

std::string_view view(const unsigned char* begin, const unsigned char* end) {
  // Null pointers mark a missing compressed variant and become an empty view.
  if (begin == nullptr) return {};
  return {reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin)};
}

}  // namespace

std::optional<Asset> EmbeddedAssets::find(std::string_view key) const {
  for (std::size_t i = 0; i < kUiFileCount; ++i) {
    const EmbeddedFile& f = kUiFiles[i];
    if (key != f.path) continue;
    const std::string_view mime = mime_type_for(key);
    return Asset{view(f.begin, f.end), mime, mime == "text/html", view(f.gzip_begin, f.gzip_end),
                 view(f.brotli_begin, f.brotli_end)};
  }
  return std::nullopt;
}

}  // namespace brimvale::shell
