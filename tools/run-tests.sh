#!/usr/bin/env bash
# Installs what the tests need, builds and runs every test, then runs tests again in sanitizer
# builds: AddressSanitizer with UndefinedBehaviorSanitizer (build-asan) and ThreadSanitizer
# (build-tsan) unless told otherwise.
#
#   tools/run-tests.sh [--sanitizers LIST] [--sanitizer-scope SCOPE]
#     LIST: "address,thread" (default), "address", "thread" or "none" (or KORVIDAN_SANITIZERS=LIST).
#     SCOPE: "unit" (default) builds only what each sanitizer pass runs: under AddressSanitizer
#     the unit tests and the in-process soak and shut-down runs, which link the plug-in's own
#     code, and the VST2 with the raw hosts that exit with its editor open and close it with one
#     of its windows open (label "exit"), which link no framework; under ThreadSanitizer the cases
#     labelled "threads" (suites named "...Threads"), which run threads against each other, from
#     programs built of only the files holding them. "all" also builds the plug-in formats and the
#     test host and runs every test under each sanitizer (or KORVIDAN_SANITIZER_SCOPE=SCOPE).
#     The default keeps CI's run within its time limit: the test host's JUCE build and the
#     formats would add about half again to each sanitizer build (the VST2 alone, on the shared
#     code the unit tests build anyway, adds one wrapper unit and a link).
# KORVIDAN_JOBS and KORVIDAN_TEST_JOBS set the parallel build and test jobs (default: every core).
# The sanitizer builds leave out the benchmarks. Every run goes on after a failure; the exit code
# is non-zero when any failed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

sanitizers="${KORVIDAN_SANITIZERS-address,thread}"
scope="${KORVIDAN_SANITIZER_SCOPE-unit}"
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitizers) sanitizers="${2:?--sanitizers needs a list}"; shift 2 ;;
    --sanitizers=*) sanitizers="${1#*=}"; shift ;;
    --sanitizer-scope) scope="${2:?--sanitizer-scope needs unit or all}"; shift 2 ;;
    --sanitizer-scope=*) scope="${1#*=}"; shift ;;
    *) echo "usage: $0 [--sanitizers address|thread|address,thread|none] [--sanitizer-scope unit|all]" >&2; exit 2 ;;
  esac
done
case "$scope" in
  unit|all) ;;
  *) echo "unknown sanitizer scope '$scope' (unit or all)" >&2; exit 2 ;;
esac
sanitizers="${sanitizers//,/ }"
for s in $sanitizers; do
  case "$s" in
    address|thread|none) ;;
    *) echo "unknown sanitizer '$s' (address, thread or none)" >&2; exit 2 ;;
  esac
done

bash "$root/tools/install-deps.sh"

test_jobs="${KORVIDAN_TEST_JOBS:-$(nproc)}"
# What each sanitizer pass builds and runs in the unit scope: the programs holding the cases,
# and a label regex (with an exclusion regex) choosing them.
address_targets="korvidan_core_tests korvidan_analysis_tests korvidan_tracks_tests korvidan_ui_tests korvidan_gui_tests korvidan_soak_tests Korvidan_VST korvidan-vst2-exit-host korvidan-vst2-close-host"
address_labels='^(core|analysis|tracks|ui|gui|soak|exit)$'
address_exclude='^soak\.Formats/'
thread_targets="korvidan_core_tests korvidan_analysis_tests korvidan_tracks_tests"
thread_labels='^threads$'
thread_exclude='^$'
# The ThreadSanitizer programs hold only the test files with "threads" cases (and support files).
address_threads_only=OFF
thread_threads_only=ON

status=0
run() {
  local name="$1"; shift
  local start=$SECONDS
  echo "== $name"
  if ! "$@"; then
    status=1
    echo "== $name FAILED"
  fi
  echo "== $name: $((SECONDS - start)) s"
}

# A failing case's lines are buried in thousands of lines of output; they are repeated at the end,
# where a truncated log still shows them.
failed_dirs=()
run_tests() {
  local name="$1" dir="$2"; shift 2
  local before=$status
  run "$name" "$@"
  [ $status -ne $before ] && failed_dirs+=("$dir")
  return 0
}
report_failures() {
  local dir log
  for dir in "${failed_dirs[@]}"; do
    log="$dir/Testing/Temporary/LastTest.log"
    [ -f "$log" ] || continue
    echo "== failed cases in $dir (whole output: $log)"
    grep -E -A5 '^\[  FAILED  \] [^0-9]|: Failure$|ERROR: [A-Za-z]+Sanitizer|^SUMMARY: ' "$log" | head -n 80 || true
    # A test program ended by a signal (or an X server that never started) leaves no failure line:
    # what it printed last shows where.
    grep -E -B12 '^xvfb-shard: .* ended by signal|^Xvfb did not start' "$log" | head -n 40 || true
  done
}

run "build" bash "$root/tools/build.sh" "$root/build"
run_tests "tests" "$root/build" ctest --test-dir "$root/build" -j "$test_jobs" --output-on-failure

for s in $sanitizers; do
  case "$s" in
    address) dir="$root/build-asan" ;;
    thread) dir="$root/build-tsan" ;;
    *) continue ;;
  esac
  if [ "$scope" = all ]; then
    run "build ($s sanitizer)" bash "$root/tools/build.sh" "$dir" -DKORVIDAN_SANITIZE="$s" -DKORVIDAN_BUILD_BENCHMARKS=OFF \
      -DKORVIDAN_THREADS_TESTS_ONLY=OFF
    run_tests "tests ($s sanitizer)" "$dir" ctest --test-dir "$dir" -j "$test_jobs" --output-on-failure
  else
    targets_var="${s}_targets" labels_var="${s}_labels" exclude_var="${s}_exclude" only_var="${s}_threads_only"
    run "build ($s sanitizer, unit scope)" env KORVIDAN_TARGETS="${!targets_var}" \
      bash "$root/tools/build.sh" "$dir" -DKORVIDAN_SANITIZE="$s" -DKORVIDAN_BUILD_BENCHMARKS=OFF \
      -DKORVIDAN_THREADS_TESTS_ONLY="${!only_var}"
    run_tests "tests ($s sanitizer, unit scope)" "$dir" ctest --test-dir "$dir" -j "$test_jobs" --output-on-failure \
      -L "${!labels_var}" -E "${!exclude_var}"
  fi
done

report_failures
exit $status
