#!/usr/bin/env bash
# Installs what the tests need, builds and runs every test, then runs them again in sanitizer
# builds: AddressSanitizer with UndefinedBehaviorSanitizer (build-asan) unless told otherwise.
#
#   tools/run-tests.sh [--sanitizers LIST]    LIST: "address" (default), "thread", "address,thread"
#                                             or "none"; KORVIDAN_SANITIZERS=LIST does the same.
# The sanitizer builds leave out the benchmarks. Every run goes on after a failure; the exit code
# is non-zero when any failed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

sanitizers="${KORVIDAN_SANITIZERS-address}"
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitizers) sanitizers="${2:?--sanitizers needs a list}"; shift 2 ;;
    --sanitizers=*) sanitizers="${1#*=}"; shift ;;
    *) echo "usage: $0 [--sanitizers address|thread|address,thread|none]" >&2; exit 2 ;;
  esac
done
sanitizers="${sanitizers//,/ }"
for s in $sanitizers; do
  case "$s" in
    address|thread|none) ;;
    *) echo "unknown sanitizer '$s' (address, thread or none)" >&2; exit 2 ;;
  esac
done

bash "$root/tools/install-deps.sh"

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

run "build" bash "$root/tools/build.sh" "$root/build"
run "tests" ctest --test-dir "$root/build" -j "$(nproc)" --output-on-failure

for s in $sanitizers; do
  case "$s" in
    address) dir="$root/build-asan" ;;
    thread) dir="$root/build-tsan" ;;
    *) continue ;;
  esac
  run "build ($s sanitizer)" bash "$root/tools/build.sh" "$dir" -DKORVIDAN_SANITIZE="$s" -DKORVIDAN_BUILD_BENCHMARKS=OFF
  run "tests ($s sanitizer)" ctest --test-dir "$dir" -j "$(nproc)" --output-on-failure
done

exit $status
