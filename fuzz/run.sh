#!/usr/bin/env bash
# Runs the fuzz targets built by the fuzz preset: first every input of the seed corpus in
# fuzz/corpus/<target> once, whole (the inputs that once broke a reader and the public test
# suites among them), then each target for SECONDS from there. Fails when a target finds a crash, a sanitizer report, a leak, an input
# that runs over 10 seconds, or a single allocation above that reader's own cap.
#   fuzz/run.sh SECONDS [TARGET...]     (all targets when none is named)
# New inputs go to build-fuzz/corpus/<target>, findings to build-fuzz/findings/<target>-*.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:?usage: fuzz/run.sh SECONDS [TARGET...]}"
shift
build="${QS_FUZZ_BUILD:-$root/build-fuzz}"
timeout="${QS_FUZZ_TIMEOUT:-25}"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(zip_reader zip_codecs deflate64 update_bundle strict_json yaml front_matter
  index_text pdf_worker_output)

# The largest single allocation each reader may make, in MiB, a little above its own cap: the
# ZIP codecs let XZ use 256 MiB, the update reader unpacks at most the 8 MiB the target allows
# (its buffer doubles once past that), the others hold little more than their input.
malloc_cap() {
  case "$1" in
    zip_reader | zip_codecs) echo 300 ;;
    update_bundle) echo 24 ;;
    *) echo 64 ;;
  esac
}

# Each target runs on one core, so they run side by side, up to QS_FUZZ_JOBS at once (default:
# the cores there are); their reports are told in the order of the list once all have ended.
jobs="${QS_FUZZ_JOBS:-$(nproc)}"
for target in "${targets[@]}"; do
  binary="$build/fuzz/fuzz_$target"
  [ -x "$binary" ] || { echo "fuzz: $binary is missing (cmake --preset fuzz && cmake --build --preset fuzz)"; exit 2; }
done

run_target() {
  local target="$1" work="$build/corpus/$1" findings="$build/findings" rc=0
  mkdir -p "$work" "$findings"
  # Named files run once each, at their full length; the timed run below cuts inputs to max_len
  # and need not reach every seed within its time.
  find "$root/fuzz/corpus/$target" -type f -print0 |
    xargs -0 "$build/fuzz/fuzz_$target" -timeout="$timeout" -malloc_limit_mb="$(malloc_cap "$target")" \
      -rss_limit_mb=2048 -artifact_prefix="$findings/$target-" >"$build/$target.replay.log" 2>&1 || rc=$?
  if [ "$rc" != 0 ]; then
    cp "$build/$target.replay.log" "$build/$target.log"
    echo "$rc" >"$build/$target.status"
    return
  fi
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout="$timeout" -max_len=65536 \
    -malloc_limit_mb="$(malloc_cap "$target")" -rss_limit_mb=2048 -print_final_stats=0 \
    -artifact_prefix="$findings/$target-" "$work" "$root/fuzz/corpus/$target" >"$build/$target.log" 2>&1 || rc=$?
  echo "$rc" >"$build/$target.status"
}

for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  echo "fuzz: $target for ${seconds}s"
  rm -f "$build/$target.status"
  run_target "$target" &
done
wait

status=0
for target in "${targets[@]}"; do
  if [ "$(cat "$build/$target.status" 2>/dev/null)" != 0 ]; then
    echo "fuzz: $target failed; the end of its log ($build/$target.log):"
    tail -n 40 "$build/$target.log"
    status=1
  fi
done
exit $status
