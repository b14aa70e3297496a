#!/usr/bin/env bash
# Cold start of the desktop program: time from exec to the first finished page load, under a
# private Xvfb server, each run with empty web storage and caches. Beside it, as a reference
# measured in the same run, the time the program needs to end with 101 when there is no display
# (process start, context build and the failed toolkit start, no web view).
#
# usage: bench/cold_start.sh [PATH/TO/quillstack] [RUNS]
set -euo pipefail

program=$(realpath "${1:-build/src/shell/gtk/quillstack}")
runs=${2:-7}
[[ -x $program ]] || { echo "no program at $program (build with -DQS_BUILD_PROGRAMS=ON)" >&2; exit 1; }

work=$(mktemp -d)
Xvfb -displayfd 9 -screen 0 1280x800x24 -nolisten tcp 9>"$work/display" >/dev/null 2>&1 &
xvfb=$!
cleanup() { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
for _ in $(seq 200); do [[ -s $work/display ]] && break; sleep 0.05; done
[[ -s $work/display ]] || { echo "Xvfb did not start" >&2; exit 1; }
display=":$(head -n1 "$work/display")"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

one_load() {
    local home="$work/run$1"
    mkdir -p "$home"/{data,cache,config,runtime}
    chmod 700 "$home/runtime"
    local start end line
    start=$(now_ms)
    coproc APP { exec env DISPLAY="$display" GDK_BACKEND=x11 QS_REPORT_LOAD=1 XDG_DATA_HOME="$home/data" \
        XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
        "$program" 2>&1; }
    local pid=$APP_PID
    end=""
    while IFS= read -r -t 60 -u "${APP[0]}" line; do
        if [[ $line == "quillstack: page loaded"* ]]; then end=$(now_ms); break; fi
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [[ -n $end ]] || { echo "run $1: no page load reported" >&2; exit 1; }
    echo $(( end - start ))
}

no_display_exit() {
    local start end code=0
    start=$(now_ms)
    env -u DISPLAY -u WAYLAND_DISPLAY "$program" 2>/dev/null || code=$?
    end=$(now_ms)
    [[ $code == 101 ]] || { echo "without a display the program ended with $code" >&2; exit 1; }
    echo $(( end - start ))
}

loads=()
refs=()
for i in $(seq "$runs"); do
    loads+=("$(one_load "$i")")
    refs+=("$(no_display_exit)")
done

printf 'cold start to first page load: median %s ms over %d runs (first %s ms; all: %s)\n' \
    "$(printf '%s\n' "${loads[@]}" | median)" "$runs" "${loads[0]}" "${loads[*]}"
printf 'reference, start-up ending at the missing display: median %s ms (all: %s)\n' \
    "$(printf '%s\n' "${refs[@]}" | median)" "${refs[*]}"
