#pragma once
#include "shell/assets.h"

namespace brimvale::shell {

// The interface files compiled into this executable, served from memory.
class EmbeddedAssets : public AssetSource {
public:
  std::optional<Asset> find(std::string_view key) const override;
};

}  // namespace brimvale::shell
