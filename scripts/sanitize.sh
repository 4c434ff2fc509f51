#!/usr/bin/env bash
# Sanitizer builds of the core and its tests, each in its own clang build folder.
#   scripts/sanitize.sh address   AddressSanitizer + UBSan over every core test, and the
#                                 bounded fuzz pass (build-san; the README test command)
#   scripts/sanitize.sh thread    ThreadSanitizer over the tests that run threads (build-tsan)
#   scripts/sanitize.sh build address|thread   build only
# The core tests start the normal build's program, so build/ is built first (scripts/test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build_only=0
if [[ ${1:-} == build ]]; then
  build_only=1
  shift
fi
kind=${1:-address}
case $kind in
  address) dir=build-san extra=(-DBRIMVALE_FUZZ=ON -DBRIMVALE_FUZZ_SECONDS="${BRIMVALE_FUZZ_SECONDS:-20}") ;;
  thread) dir=build-tsan extra=(-DBRIMVALE_FUZZ=OFF) ;;
  *) echo "usage: $0 [build] address|thread" >&2; exit 2 ;;
esac
jobs=${BRIMVALE_JOBS:-2}

# Light optimisation and line tables only, and sources compiled a dozen to a unit: the
# instrumented compile is the slow part, and reports still name file and line.
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DBRIMVALE_SANITIZE="$kind" "${extra[@]}" \
  -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=12 -DBRIMVALE_PROGRAM="$root/build/brimvale" >/dev/null
nice -n 19 cmake --build "$dir" -j "$jobs"
((build_only)) && exit 0

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp}
cd "$dir"
if [[ $kind == address ]]; then
  nice -n 19 ctest --output-on-failure --timeout 300 -j "$jobs" -L 'sanitize|fuzz'
else
  # The dispatcher and its executors, the game monitor, the repository cache and the serve
  # transport: the parts that share state between threads.
  nice -n 19 ctest --output-on-failure --timeout 600 -j "$jobs" -L sanitize \
    -R '^thread\.(BridgeTest|Dispatcher|EventHub|GameMonitorTest|MonitorInterval|MonitorEndToEnd|ServeServer|EventLog|GitHubTest|GitHubDownloadTest)\.'
fi
