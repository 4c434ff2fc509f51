#!/usr/bin/env bash
# Extraction speed of the program's extract_zip against `unzip -q` on the same archives:
# one with 5,000 small files and one with a few large files. Prints seconds and the ratio.
# Usage: bench/extract_vs_unzip.sh [path/to/brimvale]   (build first: scripts/test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/brimvale}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config
data=$XDG_DATA_HOME/com.brimvale.app
mkdir -p "$data" "$work/src/small" "$work/src/large"

for i in $(seq 1 5000); do
  d=$work/src/small/Addon$((i % 50))
  mkdir -p "$d"
  printf 'local x = %d -- some addon code line\n%.0s' $(seq 1 20) >"$d/file$i.lua"
done
for i in 1 2 3 4; do head -c 60000000 /dev/urandom | base64 >"$work/src/large/blob$i.txt"; done
(cd "$work/src/small" && zip -qr "$data/small.zip" .)
(cd "$work/src/large" && zip -qr "$data/large.zip" .)

now() { date +%s.%N; }
best_of() {  # best of 3 runs of a command, in seconds
  local best=999999
  for _ in 1 2 3; do
    rm -rf "$data/out"
    local t0 t1
    t0=$(now); "$@" >/dev/null; t1=$(now)
    best=$(awk -v a="$t0" -v b="$t1" -v m="$best" 'BEGIN { d = b - a; print (d < m) ? d : m }')
  done
  echo "$best"
}

for name in small large; do
  ours=$(best_of "$bin" --invoke extract_zip "{\"zipPath\":\"$data/$name.zip\",\"extractPath\":\"$data/out\"}")
  theirs=$(best_of unzip -q -o "$data/$name.zip" -d "$data/out")
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { print a / b }')
  printf '%-6s archive: extract_zip %.3f s, unzip %.3f s, ratio %.2f\n' "$name" "$ours" "$theirs" "$ratio"
done
