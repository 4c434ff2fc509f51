#!/usr/bin/env bash
# Builds the program and starts it: the window when a display is available, otherwise
# browser mode (prints the address to open). Extra arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target brimvale
if [[ $# -gt 0 ]]; then
  exec ./build/brimvale "$@"
fi
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec ./build/brimvale
fi
echo "run: no display (DISPLAY/WAYLAND_DISPLAY unset): starting browser mode; open the address below." >&2
exec ./build/brimvale --serve
