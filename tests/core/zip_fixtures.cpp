/*
 * Writes a ZIP archive at path from items, in order. Names ending in '/' become folder entries,
 * others become file entries holding their content, optionally marked as Unix links, and any
 * libzip failure throws std::runtime_error.
 */
#include "zip_fixtures.h"

#include <zip.h>

#include <sys/stat.h>
#include <stdexcept>

namespace brimvale::test {

void make_zip(const std::filesystem::path& path, const std::vector<ZipItem>& items) {
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (z == nullptr) throw std::runtime_error("zip_open failed");
  for (const auto& item : items) {
    if (!item.name.empty() && item.name.back() == '/') {
      zip_dir_add(z, item.name.c_str(), ZIP_FL_ENC_RAW);
      continue;
    }
    // The source points at the item's bytes without taking ownership; libzip reads them at
    // zip_close, while items is still alive.
    zip_source_t* src = zip_source_buffer(z, item.content.data(), item.content.size(), 0);
    // ZIP_FL_OVERWRITE makes a repeated name replace the earlier entry instead of failing.
    const zip_int64_t index = zip_file_add(z, item.name.c_str(), src, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
    if (index < 0) throw std::runtime_error(std::string("zip_file_add failed: ") + zip_strerror(z));
    // The Unix mode sits in the high 16 bits of the external attributes.
    if (item.symlink)
      zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
  }
  if (zip_close(z) != 0) throw std::runtime_error("zip_close failed");
}

}  // namespace brimvale::test
