#!/usr/bin/env bash
# Configures and builds one CMake preset (the front end is built and embedded by CMake).
#
# usage: scripts/build.sh [PRESET]
#   default   the programs, the C++ tests and the benchmarks, in build/ (the default)
#   release   the programs alone, optimised, in build-release/ (scripts/run.sh, scripts/install.sh)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
preset="${1:-default}"
# A build preset is looked up in the current folder's CMakePresets.json, so run from the tree's.
cd "$root"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
