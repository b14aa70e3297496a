#!/usr/bin/env bash
# Cold start of the desktop program beside its floor, a bare WebKitGTK 4.1 program showing a
# static file (bench/cold_start/bare_page.c), on one private Xvfb server, in alternating runs, each
# with empty web storage and caches. For each run, from exec:
#   first content frame  the first screen change after which the window shows more than one colour
#   settled frame        the last screen change before 300 ms without one
#   page load            the finished load the program reports (QS_REPORT_LOAD=1)
# The screen is watched through the X server's damage reports (bench/cold_start/frame_watch.c).
#
# usage: bench/cold_start.sh [PATH/TO/quillstack] [RUNS] [REPEATS]
#   RUNS runs of each program per repeat (default 10), REPEATS repeats (default 3). It runs
#   in a network namespace of its own (the X server's socket is abstract). With
#   QS_FIRST_FRAMES=DIR each run's first content frame is kept there as a PPM image.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
[[ ${QS_OWN_NETWORK:-} == 1 ]] || exec "$here/own_network.sh" "$0" "$@"
program=$(realpath "${1:-build/src/shell/gtk/quillstack}")
runs=${2:-10}
repeats=${3:-3}
[[ -x $program ]] || { echo "no program at $program (build with -DQS_BUILD_PROGRAMS=ON)" >&2; exit 1; }
quiet_ms=300

# All runs share one private X server, which the tests' helper starts around this script and
# ends after it.
if [[ -z ${QS_COLD_START_SERVER:-} ]]; then
    exec env QS_COLD_START_SERVER=1 python3 "$here/../scripts/with_xvfb.py" "$0" "$@"
fi
display=$DISPLAY

work=$(mktemp -d)
cleanup() { rm -rf "$work"; }
trap cleanup EXIT

cc -O2 -o "$work/frame_watch" "$here/cold_start/frame_watch.c" $(pkg-config --cflags --libs xdamage x11)
cc -O2 -o "$work/bare_page" "$here/cold_start/bare_page.c" $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)
cp "$here/cold_start/page.html" "$work/page.html"


now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One cold start; prints "FIRST SETTLED LOADED" in ms from exec.
one_run() {
    local name=$1; shift
    local home="$work/$name$RANDOM"
    mkdir -p "$home"/{data,cache,config,runtime}
    chmod 700 "$home/runtime"
    # One stream of stamped lines: the watcher's frames and the program's output, each line
    # stamped as it arrives.
    mkfifo "$home/events"
    local events line
    exec {events}<>"$home/events"
    env DISPLAY="$display" "$work/frame_watch" "$quiet_ms" 60000 ${QS_FIRST_FRAMES:+"$QS_FIRST_FRAMES/$name-$(now_ms).ppm"} \
        >"$home/events" &
    local watch_pid=$!
    read -r -t 10 -u "$events" line && [[ $line == ready ]] || { echo "$name: the frame watcher did not start" >&2; exit 1; }
    local start first="" settled="" loaded=""
    start=$(now_ms)
    (
        echo "$BASHPID" >"$home/pid"
        exec env DISPLAY="$display" GDK_BACKEND=x11 QS_REPORT_LOAD=1 XDG_DATA_HOME="$home/data" \
            XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
            "$@" 2>&1
    ) | while IFS= read -r out; do echo "program $(now_ms) $out"; done >"$home/events" &
    while [[ -z $loaded || -z $settled ]]; do
        read -r -t 60 -u "$events" line || { echo "$name: nothing happened for 60 s" >&2; exit 1; }
        set -- $line
        case $1 in
            first) first=$(( $2 - start )) ;;
            settled) settled=$(( $2 - start )) ;;
            program) [[ $line == *"page loaded"* ]] && loaded=$(( $2 - start )) ;;
        esac
    done
    kill "$(cat "$home/pid")" 2>/dev/null || true
    wait 2>/dev/null || true
    exec {events}<&-
    rm -rf "$home"
    [[ -n $first ]] || { echo "$name: no content frame" >&2; exit 1; }
    echo "$first $settled $loaded"
}

column() { tr ' ' '\n' | awk -v c="$1" 'NR % 3 == c'; }

printf 'load average before: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
for r in $(seq "$repeats"); do
    app=() bare=()
    for i in $(seq "$runs"); do
        app+=("$(one_run app "$program")")
        bare+=("$(one_run bare "$work/bare_page" "$work/page.html")")
    done
    for what in 1:first-content 2:settled 0:page-load; do
        col=${what%%:*} label=${what#*:}
        a=$(printf '%s\n' "${app[@]}" | column "$col" | median)
        b=$(printf '%s\n' "${bare[@]}" | column "$col" | median)
        printf 'repeat %d %-13s program median %6s ms  bare page median %6s ms  ratio %s\n' "$r" "$label" "$a" "$b" \
            "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }')"
    done
    printf 'repeat %d runs (first settled load): program %s | bare page %s\n' "$r" "${app[*]}" "${bare[*]}"
    printf 'load average: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
done
