// Build-time helper: writes FILE.gz (gzip, level 9) and FILE.br (brotli, quality 11) for every
// compressible file of the interface build, so browser mode serves them from memory instead of
// compressing on each request. A variant is kept only where it saves at least a tenth.
// Usage: ui_precompress DIST OUT
#include <brotli/encode.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace {

bool compressible(const fs::path& p) {
  static constexpr std::array<std::string_view, 9> kinds = {".html", ".js",  ".mjs", ".css", ".json",
                                                            ".map",  ".svg", ".txt", ".ico"};
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::find(kinds.begin(), kinds.end(), ext) != kinds.end();
}

std::string gzip(const std::string& in) {
  z_stream z{};
  // 16 + window bits: a gzip wrapper with no name and a zero time, so builds repeat exactly.
  if (deflateInit2(&z, 9, Z_DEFLATED, 16 + 15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&z, in.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

std::string brotli(const std::string& in) {
  std::string out(BrotliEncoderMaxCompressedSize(in.size()) + 64, '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, in.size(),
                             reinterpret_cast<const std::uint8_t*>(in.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("BrotliEncoderCompress");
  }
  out.resize(size);
  return out;
}

void write_variant(const fs::path& path, const std::string& original, const std::string& packed) {
  if (packed.size() * 10 > original.size() * 9) return;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(packed.data(), static_cast<std::streamsize>(packed.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: ui_precompress DIST OUT\n";
    return 2;
  }
  try {
    const fs::path dist = argv[1];
    const fs::path out = argv[2];
    // Start clean so a file gone from the build leaves no variant behind.
    fs::remove_all(out);
    fs::create_directories(out);
    for (const auto& entry : fs::recursive_directory_iterator(dist)) {
      if (!entry.is_regular_file() || !compressible(entry.path())) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (data.empty()) continue;
      const fs::path target = out / fs::relative(entry.path(), dist);
      write_variant(target.string() + ".gz", data, gzip(data));
      write_variant(target.string() + ".br", data, brotli(data));
    }
  } catch (const std::exception& e) {
    std::cerr << "ui_precompress: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
