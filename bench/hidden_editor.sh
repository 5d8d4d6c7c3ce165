#!/usr/bin/env bash
# The cost of an editor that a DAW hides instead of deleting. The test host plays pink noise in
# real time through the VST3 (transport playing) and the process's CPU time is read from /proc:
# with the editor never opened (a paced render), with the editor shown on an analysis page, and
# with the same editor hidden (korvidan-host editor --hide-at). Target: hidden within 1 % of a
# core of never opened, for every page. Prints the medians of the runs and "ok" or "MISSED".
# Needs the Release build in build/ (or BUILD_DIR), ffmpeg and Xvfb.
#   bash bench/hidden_editor.sh [--runs N] [--seconds S] [PAGE...]
# PAGE is a "Selected Tab" text (default: Spectrum "Stereo Image" Correlation Loudness); S is the
# length of each measured stretch (default 10).
set -euo pipefail
runs=3
seconds=10
pages=()
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --seconds) seconds="$2"; shift 2 ;;
        *) pages+=("$1"); shift ;;
    esac
done
[ ${#pages[@]} -gt 0 ] || pages=(Spectrum "Stereo Image" Correlation Loudness)
source "$(dirname "$0")/host_common.sh"

# Shown from 1 s of the input (the first picture marks it) to the hide, then hidden; the input
# outlasts the hidden stretch by 2 s.
shown=$((seconds + 2))
hideAt=$((1 + shown))
length=$((hideAt + seconds + 4))
input="$work/noise.wav"
ffmpeg -loglevel error -f lavfi -i "anoisesrc=color=pink:amplitude=0.25:duration=$length:sample_rate=48000" -ac 2 "$input"

# CPU of the paced render (no editor) over the measured stretch, 3 s after the start.
measureNeverOpened() { # page
    local log="$work/render.log"
    "$host" render "$plugin" "$input" "$work/out.wav" --paced --playing --param "Selected Tab=$1" >"$log" 2>&1 &
    local pid=$!
    sleep 3
    local t0 c0 t1 c1
    t0="$(now)"; c0="$(cpuTicks $pid)"
    sleep "$seconds"
    t1="$(now)"; c1="$(cpuTicks $pid)"
    # The rest of the render is not measured.
    kill $pid
    wait $pid 2>/dev/null || true
    percent "$t0" "$c0" "$t1" "$c1"
}

# CPU while the editor shows the page, then while it is hidden.
measureEditor() { # page; prints "shown hidden"
    local log="$work/editor.log"
    : >"$log"
    "$host" editor "$plugin" "$work/last.png" --input "$input" --playing --param "Selected Tab=$1" \
        --picture-at "1:$work/first.png" --hide-at "$hideAt" >"$log" 2>&1 &
    local pid=$!
    waitForLine "$log" "first.png"
    sleep 1
    local t0 c0 t1 c1 t2 c2 t3 c3
    t0="$(now)"; c0="$(cpuTicks $pid)"
    waitForLine "$log" "Editor hidden"
    t1="$(now)"; c1="$(cpuTicks $pid)"
    sleep 2
    t2="$(now)"; c2="$(cpuTicks $pid)"
    sleep "$seconds"
    t3="$(now)"; c3="$(cpuTicks $pid)"
    wait $pid
    echo "$(percent "$t0" "$c0" "$t1" "$c1") $(percent "$t2" "$c2" "$t3" "$c3")"
}

run() {
    echo "Process CPU (% of one core) of korvidan-host playing pink noise in real time through the VST3,"
    echo "median of $runs runs of ${seconds} s each; target: hidden within 1 % of a core of never opened."
    printf '%-14s %14s %8s %8s %10s  %s\n' "page" "never opened" "shown" "hidden" "hidden-never" ""
    for page in "${pages[@]}"; do
        local never=() shownCpu=() hiddenCpu=()
        for ((i = 0; i < runs; ++i)); do
            never+=("$(measureNeverOpened "$page")")
            read -r s h < <(measureEditor "$page")
            shownCpu+=("$s")
            hiddenCpu+=("$h")
        done
        local n s h d
        n="$(median "${never[@]}")"; s="$(median "${shownCpu[@]}")"; h="$(median "${hiddenCpu[@]}")"
        d="$(awk -v h="$h" -v n="$n" 'BEGIN { printf "%+.2f", h - n }')"
        verdict="$(awk -v d="$d" 'BEGIN { print (d <= 1.0) ? "ok" : "MISSED" }')"
        printf '%-14s %14s %8s %8s %10s  %s\n' "$page" "$n" "$s" "$h" "$d" "$verdict"
    done
}

export -f run measureNeverOpened measureEditor
export input seconds runs hideAt
# The whole run under one X server: the renders need none, the editors do.
xvfb bash -c "pages=(); $(declare -p pages); run"
