// ZIP extraction of arbitrary archive bytes: whatever the archive says, nothing is written
// outside the destination, no link is created and the caps hold.
#include "errors/command_error.h"
#include "fs/zip_extract.h"
#include "fuzz_support.h"

#include <fstream>

namespace {

namespace fs = std::filesystem;
using brimvale::fuzz::require;

// Small caps, so that archives reach them within a run.
constexpr brimvale::ExtractLimits kLimits{64 * 1024, 64, false};

struct Folders {
  fs::path archive, area, dest, beside;
};

const Folders& folders() {
  static const Folders f = [] {
    const fs::path& root = brimvale::fuzz::sandbox();
    Folders made{root / "in" / "archive.zip", root / "area", root / "area" / "dest", root / "area" / "beside"};
    fs::create_directories(made.archive.parent_path());
    return made;
  }();
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Folders& f = folders();
  brimvale::fuzz::clear_dir(f.area);
  fs::create_directories(f.beside);
  {
    std::ofstream out(f.archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  brimvale::ExtractLimits limits = kLimits;
  limits.keep_executable_bits = size % 2 == 1;
  try {
    brimvale::extract_zip_archive(f.archive, f.dest, limits);
  } catch (const brimvale::CommandError&) {
    // Refusals are expected; what was written before them must still be contained.
  }

  for (const auto& entry : fs::directory_iterator(f.area)) {
    require(entry.path() == f.dest || entry.path() == f.beside, "nothing appears beside the destination",
            entry.path().string());
  }
  require(fs::is_empty(f.beside), "nothing is written into a sibling folder");
  std::uint64_t bytes = 0;
  std::uint64_t files = 0;
  if (fs::exists(f.dest)) {
    for (const auto& entry : fs::recursive_directory_iterator(f.dest)) {
      require(!entry.is_symlink(), "no link is created", entry.path().string());
      if (entry.is_regular_file()) {
        bytes += entry.file_size();
        ++files;
      }
    }
  }
  require(bytes <= limits.max_total_bytes, "the byte cap holds");
  require(files <= limits.max_entries, "the entry cap holds");
  return 0;
}
