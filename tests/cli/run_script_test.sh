#!/usr/bin/env bash
# `bash scripts/run.sh --invoke ...` prints only the program's answer on standard output:
# scripts/run.sh runs in a copy of the project whose set-up steps (bootstrap, cmake) and
# program are stand-ins that print to standard output, as the real ones do.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/repo/scripts" "$work/repo/build" "$work/bin"
cp "$here/scripts/run.sh" "$work/repo/scripts/run.sh"
printf '#!/usr/bin/env bash\necho "bootstrap: ready"\n' >"$work/repo/scripts/bootstrap.sh"
printf '#!/usr/bin/env bash\necho "[1/1] cmake %%s" "$*"\n' >"$work/bin/cmake"
printf '#!/usr/bin/env bash\necho "{\\"args\\":\\"$*\\"}"\necho "a note" >&2\n' >"$work/repo/build/brimvale"
chmod +x "$work/bin/cmake" "$work/repo/build/brimvale"
out=$(PATH="$work/bin:$PATH" bash "$work/repo/scripts/run.sh" --invoke get_app_info '{}' 2>"$work/stderr")
expected='{"args":"--invoke get_app_info {}"}'
if [[ "$out" != "$expected" ]]; then
  echo "standard output was:"; echo "$out"; echo "expected only:"; echo "$expected"; exit 1
fi
grep -q "bootstrap: ready" "$work/stderr" || { echo "set-up lines did not reach standard error"; exit 1; }
echo "run.sh: only the answer on standard output"
