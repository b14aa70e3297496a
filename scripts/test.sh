#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: C++ (CTest), front-end unit tests
# (Vitest) and browser tests against the loopback host (Playwright in Debian's Chromium).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

echo "== C++ tests"
ctest --preset default

echo "== Front-end unit tests"
(cd "$root/web" && npm test --silent)

echo "== Benchmarks (built, not run: they are not pass/fail tests)"
cmake --preset bench -S "$root" >/dev/null
cmake --build --preset bench

echo "== Browser tests"
# The browser tests run programs built with the stand-ins' addresses as their build-time settings.
cmake --preset e2e -S "$root" >/dev/null
cmake --build --preset e2e
(cd "$root/e2e" && QS_E2E_BUILD="$root/build-e2e" \
  QS_HOST_BIN="$root/build-e2e/src/shell/browser/quillstack-host" npm test --silent)
