#!/usr/bin/env bash
# Builds the Debian package for a system-wide install (files under /usr, dependencies taken from
# the libraries the programs link). A system-wide copy is updated through the package manager.
# The build is the one scripts/run.sh and scripts/install.sh use.
#
# usage: scripts/package-deb.sh   (prints the path of the package, written to build-release/)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-release"

"$root/scripts/install-deps.sh" run
"$root/scripts/build.sh" release >&2
(cd "$build" && cpack -G DEB >&2)
ls -t "$build"/quillstack_*.deb | head -n 1
