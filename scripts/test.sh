#!/usr/bin/env bash
# Builds everything and runs every test suite. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
# Seconds each fuzz target runs from its corpus in the sanitizer pass.
export BRIMVALE_FUZZ_SECONDS=${BRIMVALE_FUZZ_SECONDS:-15}
bash scripts/bootstrap.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build

# The sanitizer builds compile in the background at the lowest priority while the main suite
# runs: most of that suite waits on browsers, windows and the stand-in services.
(bash scripts/sanitize.sh build address && bash scripts/sanitize.sh build thread) >build/sanitizer-build.log 2>&1 &
sanitizer_build=$!

status=0
(cd build && ctest --output-on-failure --timeout 300 -j2) || status=1
if ! wait "$sanitizer_build"; then
  tail -n 60 build/sanitizer-build.log
  exit 1
fi
# Every core test under AddressSanitizer + UBSan with each fuzz target for a bounded time, then
# the threaded tests under ThreadSanitizer.
bash scripts/sanitize.sh address || status=1
bash scripts/sanitize.sh thread || status=1
exit "$status"
