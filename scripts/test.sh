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

if [ -f "$root/e2e/package.json" ]; then
  echo "== Browser tests"
  (cd "$root/e2e" && QS_HOST_BIN="$root/build/src/shell/browser/quillstack-host" npm test --silent)
fi
