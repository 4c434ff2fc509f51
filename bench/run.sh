#!/usr/bin/env bash
# The performance table: builds what it needs, then measures every row beside its reference
# in the same run and prints medians and ratios (bench/README.md).
#   bash bench/run.sh [bridge|invoke|extract|scan|download ...]   (default: every row)
# BENCH_RUNS=N sets the number of runs a median is taken over (default 5).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BRIMVALE_BUILD:-$root/build}
launcher=()
# ccache for a new build folder only: changing the launcher of a built folder rebuilds it all.
[[ ! -f $build/CMakeCache.txt ]] && command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIMVALE_BUILD_BENCH=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target brimvale brimvale_window scan_bench min_window >/dev/null
for tool in node curl zip unzip python3 Xvfb; do
  command -v "$tool" >/dev/null || { echo "bench/run.sh needs $tool (scripts/bootstrap.sh installs it)" >&2; exit 1; }
done
BRIMVALE_BUILD=$build exec python3 "$root/bench/table.py" "$@"
