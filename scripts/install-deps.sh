#!/usr/bin/env bash
# Installs the Debian and npm packages that Quillstack needs, and only those that are missing.
#
# usage: scripts/install-deps.sh [run|test]
#   run   what building and running the program needs (packages-run.txt, the front end's npm
#         packages)
#   test  that and what the checks and tests need besides (packages-test.txt, the browser tests'
#         and the linters' npm packages); the default
#
# Safe to run again: apt-get is not called when every package is there, and a folder's npm
# packages are installed again only when its lock file has changed since they were.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
set_name="${1:-test}"

case "$set_name" in
  run) lists=("$here/packages-run.txt"); npm_dirs=(web) ;;
  test) lists=("$here/packages-run.txt" "$here/packages-test.txt"); npm_dirs=(web e2e .ci/lint) ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

sudo_if_needed() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

mapfile -t packages < <(cat "${lists[@]}" | grep -v '^\s*\(#\|$\)')
# One dpkg-query for all of them: a package it does not know is missing as well.
mapfile -t installed < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null |
  awk '$1 == "ii" { print $2 }')
missing=()
for p in "${packages[@]}"; do
  # nodejs/npm may come from elsewhere on a developer machine; only install them when absent.
  if [ "$p" = nodejs ] && command -v node >/dev/null; then continue; fi
  if [ "$p" = npm ] && command -v npm >/dev/null; then continue; fi
  case " ${installed[*]} " in *" $p "*) ;; *) missing+=("$p") ;; esac
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing Debian packages: ${missing[*]}"
  sudo_if_needed apt-get update -qq
  sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

# The embedding runtime's Node package would download native binaries while installing; the
# program runs the WebAssembly build in the page and needs none of them.
export ONNXRUNTIME_NODE_INSTALL=skip
for dir in "${npm_dirs[@]}"; do
  lock="$root/$dir/package-lock.json"
  [ -f "$lock" ] || continue
  # The stamp lives inside node_modules, so removing that folder also forgets the stamp. Node's
  # major version is part of it: a package built for one Node may not load in another.
  stamp="$root/$dir/node_modules/.quillstack-lock-stamp"
  want="$(sha256sum "$lock" | cut -d' ' -f1) node-$(node --version | cut -d. -f1)"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then continue; fi
  echo "Installing the npm packages of $dir/"
  # --prefer-offline takes a package from npm's cache without asking the registry first, so an
  # install that the cache can serve needs no network.
  (cd "$root/$dir" && npm ci --prefer-offline --no-audit --no-fund --loglevel=error)
  echo "$want" >"$stamp"
done
