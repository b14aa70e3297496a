#!/usr/bin/env bash
# Installs what building and running needs and is missing, builds the programs (and nothing of the
# tests) into build-release/, and starts Quillstack: the desktop window when there is a display,
# otherwise the loopback host, whose first output line is the address to open.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh" run
"$root/scripts/build.sh" release
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build-release/src/shell/gtk/quillstack" "$@"
fi
echo "No display found: starting the loopback host. Open the address below in a browser."
exec "$root/build-release/src/shell/browser/quillstack-host" "$@"
