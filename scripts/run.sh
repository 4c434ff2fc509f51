#!/usr/bin/env bash
# Builds the program and starts it. Extra arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target brimvale
if [[ $# -eq 0 ]]; then set -- --invoke get_app_info '{}'; fi
exec ./build/brimvale "$@"
