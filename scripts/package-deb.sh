#!/usr/bin/env bash
# Builds the Debian package for a system-wide install (files under /usr, dependencies taken from
# the libraries the programs link). A system-wide copy is updated through the package manager.
#
# usage: scripts/package-deb.sh   (the package is written to build-install/)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-install"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQS_BUILD_TESTS=OFF >/dev/null
cmake --build "$build"
(cd "$build" && cpack -G DEB)
