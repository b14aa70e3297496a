#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillstack: the desktop window when there is a
# display, otherwise the loopback host, whose first output line is the address to open.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build/src/shell/gtk/quillstack" "$@"
fi
echo "No display found: starting the loopback host. Open the address below in a browser."
exec "$root/build/src/shell/browser/quillstack-host" "$@"
