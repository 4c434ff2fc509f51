#!/usr/bin/env bash
# Installs everything the project needs on a fresh Debian machine. Safe to run again:
# packages already present are skipped and `npm ci` runs only when the lockfile changed.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  build-essential cmake ninja-build pkg-config git ca-certificates
  # core libraries
  libcurl4-openssl-dev libzip-dev zlib1g-dev libsodium-dev nlohmann-json3-dev
  # desktop shell
  libgtk-3-dev libwebkit2gtk-4.1-dev
  # browser-mode HTTP server
  libcpp-httplib-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev openssl unzip zip time
  # release signing keys of the stand-in update endpoint; desktop-entry validation
  minisign desktop-file-utils
  # format check
  clang-format
  # sanitizer builds and fuzz targets (clang with its sanitizer and libFuzzer runtimes)
  clang libclang-rt-dev
  # window smoke test and browser end-to-end tests; WebDriver for the real window
  xvfb xauth chromium webkit2gtk-driver
  # a small Chinese font, so Chinese text shows in the window and in screenshots
  fonts-wqy-microhei
  # UI build
  nodejs npm
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# node and npm may come from outside Debian on some machines; skip them when present.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]+"${filtered[@]}"}")
fi

if ((${#missing[@]})); then
  echo "bootstrap: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  SUDO=""; [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [[ -f ui/package-lock.json ]]; then
  stamp=ui/node_modules/.bootstrap-stamp
  if [[ ! -f $stamp ]] || ! cmp -s ui/package-lock.json "$stamp"; then
    echo "bootstrap: npm ci in ui/"
    (cd ui && npm ci --no-audit --no-fund --loglevel=error)
    cp ui/package-lock.json "$stamp"
  fi
fi
echo "bootstrap: ready"
