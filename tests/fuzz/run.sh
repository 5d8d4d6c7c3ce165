#!/bin/sh
# Runs the state fuzzer for the given number of seconds (default 600), in one process unless
# JOBS says otherwise (the machine is shared). Further arguments go to libFuzzer, for example
# -fork=1 -ignore_crashes=1 to go on past a crash.
# Build first:
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKORVIDAN_FUZZ=ON
#   cmake --build build-fuzz --target korvidan_state_fuzzer
# New inputs go to build-fuzz/corpus; the seeds here stay as they are. Crashes are written to
# build-fuzz/artifacts/.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD:-$here/../../build-fuzz}
seconds=${1:-600}
[ $# -gt 0 ] && shift
jobs=${JOBS:-1}
parallel=""
[ "$jobs" -gt 1 ] && parallel="-jobs=$jobs -workers=$jobs"
mkdir -p "$build/corpus" "$build/artifacts"
cd "$build"
# shellcheck disable=SC2086
exec ./tests/fuzz/korvidan_state_fuzzer corpus "$here/corpus" \
    -max_len=65536 -timeout=20 -rss_limit_mb=4096 -max_total_time="$seconds" \
    $parallel -artifact_prefix=artifacts/ -print_final_stats=1 "$@"
