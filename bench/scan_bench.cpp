// Time of one AddOns metadata scan over a generated folder of 1,000 addons, beside the
// reference: a plain readdir + open/read/close loop over the same two files per folder.
#include "addons/addon_scan.h"
#include "fs/paths.h"
#include "fs/user_data.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

fs::path make_addons(int count) {
  std::string pattern = (fs::temp_directory_path() / "brimvale-scan-XXXXXX").string();
  fs::path root = ::mkdtemp(pattern.data());
  fs::path addons = root / "Interface" / "AddOns";
  // A game root holds a client beside its folders.
  std::ofstream(root / "Wow.exe") << "MZ";
  for (int i = 0; i < count; ++i) {
    const std::string name = "Addon" + std::to_string(i);
    fs::create_directories(addons / name);
    std::ofstream(addons / name / (name + ".toc"))
        << "## Interface: 30300\n## Title: " << name << "\n## Version: 1." << i << "\n"
        << name << ".lua\n";
    std::ofstream(addons / name / (name + ".brimvale"))
        << "ID: " << i << "\nFolders: " << name << "\nFilename: " << name << ".zip\nWordPressVersion: 1.0.0";
    std::ofstream(addons / name / (name + ".lua")) << "-- code\n";
  }
  return addons;
}

void BM_ScanAddOns(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const fs::path addons = make_addons(count);
  brimvale::UserData user_data;
  const auto allowed = brimvale::paths::AllowedPath::check(addons.string(), user_data);
  brimvale::scan_addon_folders(allowed);  // warm the cache
  for (auto _ : state) {
    auto scan = brimvale::scan_addon_folders(allowed);
    benchmark::DoNotOptimize(scan);
  }
  // Seconds per addon folder.
  state.counters["per_folder"] = benchmark::Counter(
      static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  fs::remove_all(addons.parent_path().parent_path());
}

std::size_t read_whole(const std::string& path) {
  char buf[4096];
  std::size_t total = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) total += static_cast<std::size_t>(n);
  ::close(fd);
  return total;
}

// The floor: list the folder, then read the two files each addon folder is known to hold.
void BM_PlainReadLoop(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const fs::path addons = make_addons(count);
  const std::string root = addons.string() + "/";
  for (auto _ : state) {
    std::size_t total = 0;
    DIR* dir = ::opendir(root.c_str());
    while (const dirent* e = ::readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      const std::string name = e->d_name;
      total += read_whole(root + name + "/" + name + ".toc");
      total += read_whole(root + name + "/" + name + ".brimvale");
    }
    ::closedir(dir);
    benchmark::DoNotOptimize(total);
  }
  fs::remove_all(addons.parent_path().parent_path());
}

}  // namespace

BENCHMARK(BM_ScanAddOns)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadLoop)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
