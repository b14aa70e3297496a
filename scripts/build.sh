#!/usr/bin/env bash
# Configures and builds everything into build/ (the front end is built and embedded by CMake).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cmake --preset default -S "$root" >/dev/null
cmake --build --preset default
