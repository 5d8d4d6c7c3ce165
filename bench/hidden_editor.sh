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
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
host="$build/tools/host/korvidan-host"
plugin="$(find "$build" -name '*Korvidan.vst3' -type d -print -quit)"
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
[ -x "$host" ] || { echo "no test host at $host (build first)" >&2; exit 1; }
[ -n "$plugin" ] || { echo "no Korvidan.vst3 under $build" >&2; exit 1; }

work="$(mktemp -d)"
# Settings and logs of the plug-in go to the run's own folder.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$XDG_CONFIG_HOME"
trap 'rm -rf "$work"' EXIT

# Shown from 1 s of the input (the first picture marks it) to the hide, then hidden; the input
# outlasts the hidden stretch by 2 s.
shown=$((seconds + 2))
hideAt=$((1 + shown))
length=$((hideAt + seconds + 4))
input="$work/noise.wav"
ffmpeg -loglevel error -f lavfi -i "anoisesrc=color=pink:amplitude=0.25:duration=$length:sample_rate=48000" -ac 2 "$input"

ticksPerSecond="$(getconf CLK_TCK)"
# utime + stime of every thread of the process, in clock ticks.
cpuTicks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
now() { date +%s.%N; }
# Percent of one core between two (time, ticks) readings.
percent() { awk -v t0="$1" -v c0="$2" -v t1="$3" -v c1="$4" -v hz="$ticksPerSecond" 'BEGIN { printf "%.2f", (c1 - c0) / hz / (t1 - t0) * 100 }'; }
waitForLine() { # file, text
    until grep -q "$2" "$1" 2>/dev/null; do sleep 0.02; done
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

xvfb() { bash "$root/tools/xvfb-shard.sh" 1280x1024x24 "$@"; }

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

export -f run measureNeverOpened measureEditor cpuTicks now percent waitForLine median
export host plugin input work seconds runs hideAt ticksPerSecond
# The whole run under one X server: the renders need none, the editors do.
xvfb bash -c "pages=(); $(declare -p pages); run"
