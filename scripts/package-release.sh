#!/usr/bin/env bash
# Makes the release artifact for linux-x86_64: a ZIP of the program folder (the files named in
# build/release-files.txt) and, given a minisign secret key, its signature beside it.
#   scripts/package-release.sh [BUILD_DIR] [SECRET_KEY_FILE]
set -euo pipefail
build=${1:-build}
key=${2:-}
version=$(sed -n 's/^project(brimvale VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../CMakeLists.txt")
out="$build/brimvale-$version-linux-x86_64.zip"
rm -f "$out"
(cd "$build" && tr -d '\r' < release-files.txt | grep -v '^$' | zip -X -q "$(basename "$out")" -@)
echo "$out"
if [[ -n $key ]]; then
  minisign -S -s "$key" -m "$out" -t "brimvale $version linux-x86_64"
  echo "$out.minisig"
fi
