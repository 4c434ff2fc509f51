#include "shell/embedded/embedded_assets.h"

#include "shell/embedded/embedded_files.h"

namespace brimvale::shell {

std::optional<Asset> EmbeddedAssets::find(std::string_view key) const {
  for (std::size_t i = 0; i < kUiFileCount; ++i) {
    const EmbeddedFile& f = kUiFiles[i];
    if (key != f.path) continue;
    const auto size = static_cast<std::size_t>(f.end - f.begin);
    const std::string_view mime = mime_type_for(key);
    return Asset{{reinterpret_cast<const char*>(f.begin), size}, mime, mime == "text/html"};
  }
  return std::nullopt;
}

}  // namespace brimvale::shell
