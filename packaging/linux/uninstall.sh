#!/bin/sh
# Removes this Brimvale installation for the current user: the program's files named in
# release-files.txt beside this script, then the folder if nothing else is left in it, the
# menu and desktop entries and the install record. The user's data (settings, sign-in,
# caches) stays unless --purge is given.
#   uninstall.sh [--quiet] [--purge]
set -u
dir=$(cd "$(dirname "$0")" && pwd -P) || exit 1
quiet=0
purge=0
for arg in "$@"; do
  case $arg in
    --quiet) quiet=1 ;;
    --purge) purge=1 ;;
    *) echo "usage: $0 [--quiet] [--purge]" >&2; exit 2 ;;
  esac
done

if [ "$quiet" -eq 0 ] && [ -t 0 ]; then
  printf 'Remove Brimvale from %s? [y/N] ' "$dir"
  read -r answer
  case $answer in y|Y|yes|YES) ;; *) exit 1 ;; esac
fi

config=${XDG_CONFIG_HOME:-$HOME/.config}
data=${XDG_DATA_HOME:-$HOME/.local/share}
cache=${XDG_CACHE_HOME:-$HOME/.cache}
record="$config/brimvale/install.ini"

# The record and its entries belong to this installation only when it names this folder.
if [ -f "$record" ] && grep -Fqx "InstallLocation=$dir" "$record"; then
  while IFS= read -r line; do
    case $line in
      Shortcut=*/Brimvale.desktop) rm -f -- "${line#Shortcut=}" ;;
    esac
  done < "$record"
  rm -f -- "$record"
  rmdir -- "$config/brimvale" 2>/dev/null
else
  rm -f -- "$data/applications/Brimvale.desktop"
fi

if [ -f "$dir/release-files.txt" ]; then
  while IFS= read -r f; do
    case $f in
      ''|/*|..|../*|*/..|*/../*) continue ;;
    esac
    [ "$f" = release-files.txt ] && continue
    rm -f -- "$dir/$f"
  done < "$dir/release-files.txt"
  rm -f -- "$dir/release-files.txt"
fi
rm -f -- "$dir/.setup-pending"
rmdir -- "$dir" 2>/dev/null || echo "Brimvale: $dir still holds other files and was kept." >&2

if [ "$purge" -eq 1 ]; then
  rm -rf -- "$data/com.brimvale.app" "$cache/com.brimvale.app" "$config/com.brimvale.app"
fi
exit 0
