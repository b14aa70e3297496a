#!/usr/bin/env bash
# Removes what scripts/install.sh installed into PREFIX (default ~/.local): exactly the files in
# its install record, then the folders that this leaves empty. Vaults, web storage, the chat
# history and the keyring are never touched; they are not in the record.
#
# usage: scripts/uninstall.sh [PREFIX]
set -euo pipefail
prefix="${1:-$HOME/.local}"
prefix="$(cd "$prefix" && pwd -P)"
record="$prefix/share/quillstack/install-manifest.txt"
if [ ! -f "$record" ]; then
  echo "No Quillstack install record in $prefix ($record is missing)." >&2
  exit 1
fi

mapfile -t files < "$record"
folders=()
for f in "${files[@]}"; do
  [ -n "$f" ] || continue
  case "$f" in
    "$prefix"/*) ;;
    *) echo "Skipping $f: it is outside $prefix." >&2; continue ;;
  esac
  case "$f" in
    */../*|*/..) echo "Skipping $f: not a plain path." >&2; continue ;;
  esac
  if [ -L "$f" ] || [ -f "$f" ]; then rm -f -- "$f"; fi
  folders+=("$(dirname "$f")")
done

# Folders the install made and that are empty now, deepest first; the prefix itself stays.
printf '%s\n' "${folders[@]}" | sort -u | while read -r d; do
  while [ "$d" != "$prefix" ] && [ "${d#"$prefix"/}" != "$d" ]; do
    rmdir -- "$d" 2>/dev/null || break
    d="$(dirname "$d")"
  done
done

echo "Removed Quillstack from $prefix."
