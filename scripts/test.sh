#!/usr/bin/env bash
# Installs what is missing and runs the checks and tests, in named steps:
#
#   checks   include and import order, formatting, the front end's types and lint, clang-tidy
#   unit     the front end's unit tests (Vitest)
#   cpp      the programs, C++ tests and benchmarks built (warnings are errors), the command
#            boundary, and the C++ tests (CTest)
#   asan     the C++ tests under AddressSanitizer and UndefinedBehaviorSanitizer
#   fuzz     the fuzz targets, 20 s each
#   package  the Debian package built and checked by lintian
#   browser  the browser tests against the loopback host (Playwright in Debian's Chromium)
#   quick    checks, unit and cpp: a few minutes once the build cache is warm
#
# usage: scripts/test.sh [STEP...]   (no step: all of them, in the order above)
#
# Each step says OK or FAIL; a failed step does not stop the steps after it, and the run ends
# with a summary and fails when any step failed.
#
# The browser tests run last, one file at a time (their stand-ins listen on fixed ports), with
# nothing else running beside them: run beside the sanitizer build, one of them missed its wait for
# a note to open.
#
# With QS_DROP_BUILD_TREES=1 (as .ci/run sets it) the trees that only one step uses (build-asan/,
# build-fuzz/, build-release/) are removed once their step has run, so that a machine with little
# disk holds no more than two or three trees at a time; build/ and build-e2e/ stay, since the
# browser tests run programs from both.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Build and test presets are looked up in the current folder's CMakePresets.json.
cd "$root"
all_steps=(checks unit cpp asan fuzz package browser)

# The browser tests' stand-ins listen on fixed loopback ports, and the desktop window's tests are
# heavy; where several trees share one machine, these runs take turns through this lock.
with_port_lock() {
  if command -v flock >/dev/null; then flock /tmp/qs-e2e.lock "$@"; else "$@"; fi
}

step_checks() {
  echo "-- C++ include order"
  node --test "$root/.ci/check-includes.test.mjs"
  node "$root/.ci/check-includes.mjs" "$root/src"

  echo "-- Front-end import order"
  node --test "$root/.ci/check-imports.test.mjs"
  node "$root/.ci/check-imports.mjs" "$root/web"

  echo "-- Formatting (clang-format, Prettier)"
  "$root/scripts/format.sh" --check

  echo "-- Front-end types and lint"
  (cd "$root/web" && npx tsc --noEmit -p .)
  node "$root/.ci/lint/node_modules/eslint/bin/eslint.js" -c "$root/.ci/lint/eslint.config.mjs" "$root/web" "$root/e2e"

  # clang-tidy needs only the compile commands, which configuring writes, so it runs without a
  # build. The benchmarks are configured in the same tree (built by the cpp step, not run: they
  # are not pass/fail tests; their figures come from the bench preset's optimised build).
  echo "-- C++ static analysis (clang-tidy)"
  cmake --preset default -S "$root" -DQS_BUILD_BENCH=ON >/dev/null
  "$root/scripts/tidy.sh" "$root/build"
}

step_unit() {
  (cd "$root/web" && npm test --silent)
}

step_cpp() {
  echo "-- Build (programs, C++ tests, benchmarks)"
  cmake --preset default -S "$root" -DQS_BUILD_BENCH=ON >/dev/null
  cmake --build --preset default

  echo "-- Front-end command boundary"
  # The build has just written the command table's types; the page's checked-in copy must match.
  node --test "$root/.ci/check-commands.test.mjs"
  node "$root/.ci/check-commands.mjs" "$root/web" --generated "$root/build/generated/commands.ts"

  echo "-- C++ tests"
  # The desktop window's tests each start a whole window under a private X server; they take turns
  # with the browser tests through the shared lock, the others need none.
  ctest --preset default -LE '^desktop$'
  with_port_lock ctest --preset default -L '^desktop$'
}

step_asan() {
  # A memory fault such as a reference kept to a destroyed temporary passes the ordinary build's
  # tests unseen; the same tests built with the sanitizers stop at the first one. Only the test
  # programs are built here, and the desktop window's tests stay out (see src/shell/gtk/CMakeLists.txt).
  # The preset leaves out -Wmaybe-uninitialized: with the sanitizers' instrumentation GCC 12 sees
  # uninitialised values inside std::regex that are not there; the default build keeps the warning.
  cmake --preset asan -S "$root" >/dev/null
  cmake --build --preset asan-tests
  ctest --preset asan
}

step_fuzz() {
  cmake --preset fuzz -S "$root" >/dev/null
  cmake --build --preset fuzz
  "$root/fuzz/run.sh" 20
}

step_package() {
  local deb
  # The user's build of the programs stays free of warnings too.
  cmake --preset release -S "$root" -DQS_WARNINGS_AS_ERRORS=ON >/dev/null
  deb="$("$root/scripts/package-deb.sh")"
  echo "-- lintian $deb"
  # Errors fail the step; warnings are shown for the record.
  lintian --fail-on error --tag-display-limit 0 "$deb"
}

reserve_stand_in_ports() {
  # The stand-ins listen on fixed loopback ports (47811-47815) that the e2e build compiles in. They
  # lie inside Linux's ephemeral range, so a client socket of an earlier test (open, or in
  # TIME_WAIT for a minute) can hold one and make the stand-in's listen fail. Keep the kernel from
  # handing them out as client ports, when this machine lets us.
  local reserved=/proc/sys/net/ipv4/ip_local_reserved_ports current
  if [ -w "$reserved" ]; then
    current="$(cat "$reserved")"
    case ",$current," in
      *",47811-47815,"*) ;;
      *) echo "${current:+$current,}47811-47815" >"$reserved" 2>/dev/null ||
           echo "note: could not reserve ports 47811-47815; a stand-in may find its port taken" ;;
    esac
  else
    echo "note: could not reserve ports 47811-47815; a stand-in may find its port taken"
  fi
}

step_browser() {
  echo "-- Build of the browser tests' programs"
  # The browser tests run programs built with the stand-ins' addresses as their build-time settings.
  cmake --preset e2e -S "$root" >/dev/null
  cmake --build --preset e2e
  reserve_stand_in_ports
  echo "-- Browser tests"
  (cd "$root/e2e" && with_port_lock env QS_E2E_BUILD="$root/build-e2e" \
    QS_HOST_BIN="$root/build-e2e/src/shell/browser/quillstack-host" npm test --silent)
}

# The tree that only the given step builds and reads, if any.
tree_of_step() {
  case "$1" in
    asan) echo "$root/build-asan" ;;
    fuzz) echo "$root/build-fuzz" ;;
    package) echo "$root/build-release" ;;
  esac
}

drop_tree_of() {
  local tree
  tree="$(tree_of_step "$1")"
  if [ "${QS_DROP_BUILD_TREES:-0}" = 1 ] && [ -n "$tree" ] && [ -d "$tree" ]; then
    rm -rf "$tree"
    echo "-- removed $tree; $(df -h --output=avail "$root" | tail -1 | tr -d ' ') left on the disk"
  fi
}

steps=()
for arg in "${@:-all}"; do
  case "$arg" in
    all) steps+=("${all_steps[@]}") ;;
    quick) steps+=(checks unit cpp) ;;
    checks | unit | cpp | asan | fuzz | package | browser) steps+=("$arg") ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown step: $arg (steps: ${all_steps[*]} quick all)" >&2; exit 2 ;;
  esac
done

"$root/scripts/install-deps.sh" test

passed=()
failed=()
for step in "${steps[@]}"; do
  echo "== $step"
  started=$SECONDS
  # The step runs in a subshell of its own with errexit on: its first failing command ends the
  # step, not the run. (Called in a condition, errexit would be off inside, so the status is read
  # after it instead.)
  set +e
  (set -e; "step_$step")
  status=$?
  set -e
  took=$((SECONDS - started))
  if [ $status -eq 0 ]; then
    echo "== $step: OK (${took} s)"
    passed+=("$step")
  else
    echo "== $step: FAIL (exit $status, ${took} s)"
    failed+=("$step")
  fi
  drop_tree_of "$step"
done

echo
echo "== Summary"
for step in "${steps[@]}"; do
  case " ${failed[*]} " in *" $step "*) echo "FAIL  $step" ;; *) echo "OK    $step" ;; esac
done
[ ${#failed[@]} -eq 0 ]
