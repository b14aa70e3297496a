#!/usr/bin/env bash
# Builds Quillstack and installs it for the current user (no root needed once the packages of
# scripts/packages-run.txt are there): the program in PREFIX/bin, its PDF helper in
# PREFIX/libexec/quillstack, the menu entry, icons and AppStream data under PREFIX/share. PREFIX
# is ~/.local unless given. Nothing of the user's (vaults, web storage, chat history, keyring) is
# touched; scripts/uninstall.sh takes exactly these files away.
#
# The build is the one scripts/run.sh and scripts/package-deb.sh use (build-release/), so a tree
# that has been run once installs without compiling again.
#
# usage: scripts/install.sh [PREFIX]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
prefix="${1:-$HOME/.local}"

"$root/scripts/install-deps.sh" run
"$root/scripts/build.sh" release
cmake --install "$root/build-release" --prefix "$prefix"

echo "Installed Quillstack in $prefix (start it from the application menu or with $prefix/bin/quillstack)."
