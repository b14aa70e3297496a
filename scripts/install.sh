#!/usr/bin/env bash
# Builds Quillstack and installs it for the current user (no root needed): the program in
# PREFIX/bin, its PDF helper in PREFIX/libexec/quillstack, the menu entry, icons and AppStream
# data under PREFIX/share. PREFIX is ~/.local unless given. Nothing of the user's (vaults, web
# storage, chat history, keyring) is touched; scripts/uninstall.sh takes exactly these files away.
#
# usage: scripts/install.sh [PREFIX]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
prefix="${1:-$HOME/.local}"
build="$root/build-install"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQS_BUILD_TESTS=OFF >/dev/null
cmake --build "$build"
cmake --install "$build" --prefix "$prefix"

echo "Installed Quillstack in $prefix (start it from the application menu or with $prefix/bin/quillstack)."
