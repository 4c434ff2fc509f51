#!/usr/bin/env bash
# Runs one fuzz target from its seed corpus for a while (default ten minutes):
#   scripts/fuzz.sh TARGET [SECONDS]
# Targets: dispatcher paths toc zip_extract state_files page_messages (tests/fuzz). Builds the
# sanitizer folder first unless BRIMVALE_FUZZ_BUILD names one that is built (ctest does).
# Inputs the run finds go to <build>/fuzz-corpus/TARGET, crashes to <build>/fuzz-crashes;
# a crash, once fixed, belongs in tests/fuzz/corpus/TARGET as a regression input.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
target=${1:?usage: scripts/fuzz.sh TARGET [SECONDS]}
seconds=${2:-600}

build=${BRIMVALE_FUZZ_BUILD:-}
[[ -z $build || $build == /* ]] || build=$root/$build
if [[ -z $build ]]; then
  bash scripts/sanitize.sh build address
  build=$root/build-san
fi
binary=$build/tests/fuzz/fuzz_$target
[[ -x $binary ]] || { echo "fuzz.sh: no target $target in $build" >&2; exit 2; }

work=$build/fuzz-corpus/$target
crashes=$build/fuzz-crashes
mkdir -p "$work" "$crashes"
args=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1
  -artifact_prefix="$crashes/$target-")
[[ -f tests/fuzz/$target.dict ]] && args+=(-dict="$root/tests/fuzz/$target.dict")
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The first folder receives new inputs; the committed seeds are only read. Absolute paths:
# the targets move their working directory into their sandbox.
exec nice -n 19 "$binary" "${args[@]}" "$work" "$root/tests/fuzz/corpus/$target"
