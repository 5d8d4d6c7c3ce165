#!/usr/bin/env bash
# Configures and builds one build folder: tools/build.sh [BUILD_DIR] [extra cmake args...]
# KORVIDAN_JOBS sets the parallel jobs (default: every core), KORVIDAN_TARGETS builds only the
# targets it lists (default: everything).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build}"
shift || true
jobs="${KORVIDAN_JOBS:-$(nproc)}"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
targets=()
for t in ${KORVIDAN_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$dir" -j "$jobs" "${targets[@]}"
