#!/bin/sh
# Runs a command in a network namespace of its own, made for it and gone when it ends, with only
# the loopback device, up. The stand-ins' fixed ports and the X server's abstract socket then meet
# no other program's, and nothing is left behind to remove.
#
# usage: bench/own_network.sh COMMAND [ARGS...]
set -eu
[ "$#" -gt 0 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }
# Someone without root makes the network namespace inside a user namespace of their own.
if [ "$(id -u)" -eq 0 ]; then map=""; else map="--map-root-user"; fi
export QS_OWN_NETWORK=1
# shellcheck disable=SC2086
exec unshare --net $map -- sh -c 'ip link set lo up && exec "$@"' sh "$@"
