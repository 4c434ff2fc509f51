/*
 * Opens the archive read-only, looks up one exact entry name, then discards the handle; an archive
 * that fails to open answers false.
 */
#include "fs/zip_probe.h"

#include <zip.h>

#include <string>

namespace brimvale {

bool zip_has_entry(const std::filesystem::path& zip_path, std::string_view name) noexcept {
  int code = 0;
  zip_t* z = zip_open(zip_path.c_str(), ZIP_RDONLY, &code);
  if (!z) return false;
  const bool found = zip_name_locate(z, std::string(name).c_str(), 0) >= 0;
  zip_discard(z);
  return found;
}

}  // namespace brimvale
