#!/usr/bin/env bash
# Speed of a Full settings backup (setup_manager_export) against `zip -r -q` of the same
# tree, side by side in one run: a generated installation with WTF and 300 addons (about
# 20,000 files, about 150 MB). Prints seconds (best of 3) and the ratio.
# Usage: bench/export_vs_zip.sh [path/to/brimvale]   (build first: scripts/test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(realpath "${1:-build/brimvale}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config XDG_CACHE_HOME=$work/home/cache
game=$work/game
mkdir -p "$game/Data" "$work/out"
# A game root holds a client executable: the sample installation brings one (and two tiny addons).
node scripts/demo-game.mjs "$game"

python3 - "$game" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(20)
words = [w.strip() for w in "local function end return self if then else for in pairs ipairs nil true false and or not " \
         "frame button texture font anchor point width height show hide event register unit player target".split()]
def lua(size):
    out, n = [], 0
    while n < size:
        line = "    " * rng.randint(0, 3) + " ".join(rng.choice(words) for _ in range(rng.randint(3, 12))) + \
               " = " + str(rng.randint(0, 10**6)) + "\n"
        out.append(line); n += len(line)
    return "".join(out)
def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f: f.write(text)
total = files = 0
for a in range(300):                      # 300 addons, about 63 files each
    base = os.path.join(root, "Interface", "AddOns", "Addon%03d" % a)
    write(os.path.join(base, "Addon%03d.toc" % a), "## Interface: 30300\n## Title: Addon %d\n" % a); files += 1
    for f in range(62):
        size = rng.choice([800, 2000, 4000, 8000, 16000])
        sub = "Libs" if f % 3 == 0 else ("Locales" if f % 5 == 0 else "")
        write(os.path.join(base, sub, "file%02d.lua" % f), lua(size)); files += 1; total += size
    if a % 10 == 0:                       # some media that does not compress
        with open(os.path.join(base, "media.blp"), "wb") as f: f.write(os.urandom(200000))
        files += 1; total += 200000
for acc in range(3):                      # WTF: accounts, characters, saved variables
    for ch in range(6):
        sv = os.path.join(root, "WTF", "Account", "ACC%d" % acc, "Realm", "Char%d" % ch, "SavedVariables")
        for a in range(60):
            size = rng.choice([500, 3000, 12000])
            write(os.path.join(sv, "Addon%03d.lua" % a), lua(size)); files += 1; total += size
write(os.path.join(root, "WTF", "Config.wtf"), 'SET realmlist "logon.example"\n')
print("generated %d files, %.0f MB" % (files, total / 1e6))
PY

now() { date +%s.%N; }
best_of() {  # best of 3 runs of a command, in seconds
  local best=999999
  for _ in 1 2 3; do
    rm -f "$work/out/"*
    local t0 t1
    t0=$(now); "$@" >/dev/null; t1=$(now)
    best=$(awk -v a="$t0" -v b="$t1" -v m="$best" 'BEGIN { d = b - a; print (d < m) ? d : m }')
  done
  echo "$best"
}

answers=$work/answers.json
export_once() {
  printf '{"save": ["%s"]}' "$work/out/backup.zip" >"$answers"
  BRIMVALE_DIALOG_ANSWERS=$answers "$bin" --invoke setup_manager_export "{\"sourceWowDir\":\"$game\",\"backupType\":\"full\"}" |
    grep -q '"success":true'
}
zip_once() { (cd "$game" && zip -r -q "$work/out/zip.zip" WTF Interface); }

ours=$(best_of export_once)
theirs=$(best_of zip_once)
export_once && zip_once
ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { print a / b }')
printf 'setup_manager_export %.3f s (%s bytes), zip -r -q %.3f s (%s bytes), ratio %.2f\n' \
  "$ours" "$(stat -c %s "$work/out/backup.zip")" "$theirs" "$(stat -c %s "$work/out/zip.zip")" "$ratio"
