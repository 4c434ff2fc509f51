#!/usr/bin/env bash
# Builds the program and starts the demo: the stand-in remote services on 127.0.0.1, a sample
# game installation and a data folder of its own under build/demo (your real settings are not
# touched). With a display it opens the window; without one it starts browser mode and prints
# the address to open. Extra arguments are passed to the program instead (no demo set-up).
# Standard output carries only what the program prints (so `run.sh --invoke ...` can be piped):
# every set-up and build line goes to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."
exec 3>&1 1>&2
bash scripts/bootstrap.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target brimvale fake_wine
if [[ $# -gt 0 ]]; then
  exec ./build/brimvale "$@" 1>&3 3>&-
fi

demo=$PWD/build/demo
mkdir -p "$demo/home" "$demo/services"
node scripts/demo-game.mjs "$demo/game"

rm -f "$demo/services/ready.json"
node tests/fixtures/services/server.js --state-dir "$demo/services" --demo-game "$demo/game" >"$demo/services.log" 2>&1 &
services=$!
trap 'kill "$services" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  [[ -s "$demo/services/ready.json" ]] && break
  kill -0 "$services" 2>/dev/null || { cat "$demo/services.log" >&2; exit 1; }
  sleep 0.1
done
[[ -s "$demo/services/ready.json" ]] || { echo "run: the stand-in services did not start" >&2; exit 1; }

export HOME=$demo/home XDG_DATA_HOME=$demo/home/data XDG_CONFIG_HOME=$demo/home/config \
  XDG_CACHE_HOME=$demo/home/cache BRIMVALE_CONFIG=$demo/services/config.json
# The demo's Wow.exe is no real program: a stand-in for Wine keeps a "client" running for
# ten minutes (long enough to record a play session), unless WINE names a real one.
export WINE=${WINE:-$PWD/build/tests/fake_wine} BRIMVALE_FAKE_CLIENT_SECONDS=${BRIMVALE_FAKE_CLIENT_SECONDS:-600}
echo "run: demo game installation: $demo/game (client: $demo/game/Wow.exe)" >&2
echo "run: a launched demo client runs as $WINE; end it early with: pkill -f '$WINE'" >&2
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  ./build/brimvale 1>&3 3>&-
else
  echo "run: no display (DISPLAY/WAYLAND_DISPLAY unset): starting browser mode; open the address below." >&2
  ./build/brimvale --serve 1>&3 3>&-
fi
