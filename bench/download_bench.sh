#!/usr/bin/env bash
# Throughput and peak memory of download_zip_from_url: the built program downloads generated
# archives of each size (MiB) from the stand-in server on loopback. Memory must stay flat
# whatever the size (the body streams to disk through one 64 KiB buffer).
#   bash bench/download_bench.sh [SIZE_MIB ...]      (default: 20 200)
# Needs a build (build/brimvale, or BRIMVALE_BIN), node, openssl and /usr/bin/time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${BRIMVALE_BIN:-$root/build/brimvale}
sizes=("$@")
((${#sizes[@]})) || sizes=(20 200)

work=$(mktemp -d)
server_pid=""
cleanup() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

node "$root/tests/fixtures/services/server.js" --state-dir "$work/stand-in" >/dev/null &
server_pid=$!
for _ in $(seq 1 300); do [[ -f $work/stand-in/ready.json ]] && break; sleep 0.05; done
port=$(node -p "require('$work/stand-in/ready.json').port")

export BRIMVALE_CONFIG=$work/stand-in/config.json
export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY

# Peak resident memory (KiB) and elapsed seconds of one program run.
measure() {
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$bin" --invoke "$@" >"$work/out.json"
  cat "$work/time.txt"
}

read -r _ idle_kb < <(measure get_user_data_path '{}')
printf 'idle run (get_user_data_path): peak RSS %d KiB\n' "$idle_kb"
printf '%10s %10s %12s %14s %16s\n' "size MiB" "seconds" "MiB/s" "peak RSS KiB" "above idle KiB"
for mib in "${sizes[@]}"; do
  bytes=$((mib * 1024 * 1024))
  url="https://forgecdn.localhost:$port/_bytes/$bytes?prefix=PK"
  read -r secs peak_kb < <(measure download_zip_from_url "{\"url\":\"$url\",\"fileName\":\"bench.zip\",\"progressId\":\"bench\"}")
  saved=$(stat -c %s "$XDG_DATA_HOME/com.brimvale.app/bench.zip")
  [[ $saved == "$bytes" ]] || { echo "download incomplete: $saved of $bytes bytes" >&2; cat "$work/out.json" >&2; exit 1; }
  rate=$(awk -v b="$bytes" -v s="$secs" 'BEGIN { printf "%.1f", (s > 0 ? b / s / 1048576 : 0) }')
  printf '%10d %10s %12s %14d %16d\n' "$mib" "$secs" "$rate" "$peak_kb" "$((peak_kb - idle_kb))"
  rm -f "$XDG_DATA_HOME/com.brimvale.app/bench.zip"
done

# The same transfer with the curl command line, for the stand-in's own ceiling.
mib=${sizes[-1]}
start=$(date +%s.%N)
curl -s --cacert "$work/stand-in/ca.pem" -o /dev/null "https://forgecdn.localhost:$port/_bytes/$((mib * 1024 * 1024))?prefix=PK"
end=$(date +%s.%N)
awk -v m="$mib" -v a="$start" -v b="$end" 'BEGIN { printf "reference: curl CLI, %d MiB to /dev/null: %.1f MiB/s\n", m, m / (b - a) }'
