#!/usr/bin/env bash
# Checks every `#include "folder/..."` under src/ against the table of allowed layers in
# docs/ARCHITECTURE.md: a folder may include itself and the folders its row names.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed
# Rows look like: | `fs/` | what it holds | `errors/`, `platform/`, `util/` |
while IFS= read -r row; do
  folders=$(sed -E 's/^\| *([^|]*)\|.*$/\1/' <<<"$row" | grep -oE '`[a-z_]+/`' | tr -d '`/' || true)
  may=$(awk -F'|' '{print $(NF-1)}' <<<"$row")
  if grep -q 'every folder' <<<"$may"; then
    targets='*'
  else
    targets=$(grep -oE '`[a-z_]+/`' <<<"$may" | tr -d '`/' | tr '\n' ' ' || true)
  fi
  for f in $folders; do allowed[$f]="$targets"; done
done < <(grep -E '^\| `[a-z_]+/`' docs/ARCHITECTURE.md)

status=0
for dir in src/*/; do
  folder=$(basename "$dir")
  if [[ -z ${allowed[$folder]+set} ]]; then
    echo "check-layers: src/$folder/ has no row in docs/ARCHITECTURE.md"
    status=1
    continue
  fi
  [[ ${allowed[$folder]} == '*' ]] && continue
  while IFS=: read -r file line include; do
    target=$(sed -E 's/^#include "([a-z_]+)\/.*/\1/' <<<"$include")
    [[ $target == "$folder" ]] && continue
    if [[ " ${allowed[$folder]} " != *" $target "* ]]; then
      echo "check-layers: $file:$line includes $target/ (allowed for $folder/: ${allowed[$folder]:-nothing})"
      status=1
    fi
  done < <(grep -rnE '^#include "[a-z_]+/' "$dir" --include=*.h --include=*.cpp | sed -E 's/^([^:]+):([0-9]+):/\1:\2:/' || true)
done
# Nothing includes app/, the composition root.
if grep -rnE '^#include "app/' src --include=*.h --include=*.cpp | grep -v '^src/app/'; then
  echo "check-layers: only app/ may include app/"
  status=1
fi
[[ $status -eq 0 ]] && echo "check-layers: every include follows docs/ARCHITECTURE.md"
exit $status
