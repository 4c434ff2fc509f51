// Time of one AddOns metadata scan over a generated folder of 1,000 addons.
#include "addons/addon_scan.h"

#include <benchmark/benchmark.h>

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
  brimvale::scan_addon_folders(addons);  // warm the cache
  for (auto _ : state) {
    auto scan = brimvale::scan_addon_folders(addons);
    benchmark::DoNotOptimize(scan);
  }
  // Seconds per addon folder.
  state.counters["per_folder"] = benchmark::Counter(
      static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  fs::remove_all(addons.parent_path().parent_path());
}

}  // namespace

BENCHMARK(BM_ScanAddOns)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
