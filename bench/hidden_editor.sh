#!/usr/bin/env bash
# The cost of an editor that a DAW hides instead of deleting. The test host plays pink noise in
# real time through the VST3 (transport playing) and the process's CPU time is read from /proc:
# with the editor never opened (a paced render), with the editor shown on an analysis page, and
# with the same editor hidden (korvidan-host editor --hide-at). Beside it, the wake-ups of the
# plug-in's timer thread (the framework's "JUCE Timer" of the plug-in's own copy, named by the
# host's --print-timer-thread; its voluntary context switches per second) over the same
# stretches. Targets, for every page: hidden within 1 % of a core of never opened, and the timer
# thread's wake-ups hidden at most 1.5 times those never opened. Prints the medians of the runs,
# "ok" or "MISSED", and the machine's load average at the start and the end.
# Needs the Release build in build/ (or BUILD_DIR), ffmpeg and Xvfb.
#   bash bench/hidden_editor.sh [--runs N] [--seconds S] [--plugin-from FOLDER] [PAGE...]
# PAGE is a "Selected Tab" text (default: Spectrum "Stereo Image" Correlation Loudness); S is the
# length of each measured stretch (default 10); FOLDER holds another build's Korvidan.vst3 to
# measure instead of this build's (for figures before a change; the host stays this build's).
set -euo pipefail
runs=3
seconds=10
pages=()
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --seconds) seconds="$2"; shift 2 ;;
        --plugin-from) pluginFrom="$2"; shift 2 ;;
        *) pages+=("$1"); shift ;;
    esac
done
[ ${#pages[@]} -gt 0 ] || pages=(Spectrum "Stereo Image" Correlation Loudness)
source "$(dirname "$0")/host_common.sh"
if [ -n "${pluginFrom:-}" ]; then
    plugin="$(find "$pluginFrom" -name '*Korvidan.vst3' -type d -print -quit)"
    [ -n "$plugin" ] || { echo "no Korvidan.vst3 under $pluginFrom" >&2; exit 1; }
fi

# Shown from 1 s of the input (the first picture marks it) to the hide, then hidden; the input
# outlasts the hidden stretch by 2 s.
shown=$((seconds + 2))
hideAt=$((1 + shown))
length=$((hideAt + seconds + 4))
input="$work/noise.wav"
ffmpeg -loglevel error -f lavfi -i "anoisesrc=color=pink:amplitude=0.25:duration=$length:sample_rate=48000" -ac 2 "$input"

# CPU and timer-thread wake-ups of the paced render (no editor) over the measured stretch, 3 s
# after the start. Prints "cpu wakeups".
measureNeverOpened() { # page
    local log="$work/render.log"
    : >"$log"
    "$host" render "$plugin" "$input" "$work/out.wav" --paced --playing --param "Selected Tab=$1" \
        --print-timer-thread >"$log" 2>&1 &
    local pid=$!
    local timer
    timer="$(timerThreadIn "$log")"
    sleep 3
    local t0 c0 w0 t1 c1 w1
    t0="$(now)"; c0="$(cpuTicks $pid)"; w0="$(wakeups $pid "$timer")"
    sleep "$seconds"
    t1="$(now)"; c1="$(cpuTicks $pid)"; w1="$(wakeups $pid "$timer")"
    # The rest of the render is not measured.
    kill $pid
    wait $pid 2>/dev/null || true
    echo "$(percent "$t0" "$c0" "$t1" "$c1") $(perSecond "$t0" "$w0" "$t1" "$w1")"
}

# CPU and timer-thread wake-ups while the editor shows the page, then while it is hidden.
measureEditor() { # page; prints "shownCpu hiddenCpu shownWakeups hiddenWakeups"
    local log="$work/editor.log"
    : >"$log"
    "$host" editor "$plugin" "$work/last.png" --input "$input" --playing --param "Selected Tab=$1" \
        --picture-at "1:$work/first.png" --hide-at "$hideAt" --print-timer-thread >"$log" 2>&1 &
    local pid=$!
    local timer
    timer="$(timerThreadIn "$log")"
    waitForLine "$log" "first.png"
    sleep 1
    local t0 c0 w0 t1 c1 w1 t2 c2 w2 t3 c3 w3
    t0="$(now)"; c0="$(cpuTicks $pid)"; w0="$(wakeups $pid "$timer")"
    waitForLine "$log" "Editor hidden"
    t1="$(now)"; c1="$(cpuTicks $pid)"; w1="$(wakeups $pid "$timer")"
    sleep 2
    t2="$(now)"; c2="$(cpuTicks $pid)"; w2="$(wakeups $pid "$timer")"
    sleep "$seconds"
    t3="$(now)"; c3="$(cpuTicks $pid)"; w3="$(wakeups $pid "$timer")"
    wait $pid
    echo "$(percent "$t0" "$c0" "$t1" "$c1") $(percent "$t2" "$c2" "$t3" "$c3")" \
         "$(perSecond "$t0" "$w0" "$t1" "$w1") $(perSecond "$t2" "$w2" "$t3" "$w3")"
}

run() {
    echo "Process CPU (% of one core) of korvidan-host playing pink noise in real time through the VST3,"
    echo "and wake-ups a second of the plug-in's timer thread, median of $runs runs of ${seconds} s each."
    echo "Targets: CPU hidden within 1 % of a core of never opened; wake-ups hidden at most 1.5 x never opened."
    echo "Plug-in: $plugin"
    echo "Load average at the start: $(loadAverage)"
    printf '%-14s | %10s %6s %6s %7s %-6s | %12s %6s %6s %6s %s\n' "page" "CPU: never" "shown" "hidden" "h-never" "" \
        "wakes: never" "shown" "hidden" "h/never" ""
    for page in "${pages[@]}"; do
        local neverCpu=() shownCpu=() hiddenCpu=() neverWakes=() shownWakes=() hiddenWakes=()
        for ((i = 0; i < runs; ++i)); do
            read -r c w < <(measureNeverOpened "$page")
            neverCpu+=("$c")
            neverWakes+=("$w")
            read -r sc hc sw hw < <(measureEditor "$page")
            shownCpu+=("$sc")
            hiddenCpu+=("$hc")
            shownWakes+=("$sw")
            hiddenWakes+=("$hw")
        done
        local n s h d cpuVerdict nw sw hw ratio wakeVerdict
        n="$(median "${neverCpu[@]}")"; s="$(median "${shownCpu[@]}")"; h="$(median "${hiddenCpu[@]}")"
        d="$(awk -v h="$h" -v n="$n" 'BEGIN { printf "%+.2f", h - n }')"
        cpuVerdict="$(awk -v d="$d" 'BEGIN { print (d <= 1.0) ? "ok" : "MISSED" }')"
        nw="$(median "${neverWakes[@]}")"; sw="$(median "${shownWakes[@]}")"; hw="$(median "${hiddenWakes[@]}")"
        ratio="$(awk -v h="$hw" -v n="$nw" 'BEGIN { printf "%.2f", (n > 0) ? h / n : 0 }')"
        wakeVerdict="$(awk -v h="$hw" -v n="$nw" 'BEGIN { print (n > 0 && h <= 1.5 * n) ? "ok" : "MISSED" }')"
        printf '%-14s | %10s %6s %6s %7s %-6s | %12s %6s %6s %6s %s\n' "$page" "$n" "$s" "$h" "$d" "$cpuVerdict" \
            "$nw" "$sw" "$hw" "$ratio" "$wakeVerdict"
    done
    echo "Load average at the end: $(loadAverage)"
}

export -f run measureNeverOpened measureEditor
export input seconds runs hideAt plugin
# The whole run under one X server: the renders need none, the editors do.
xvfb bash -c "pages=(); $(declare -p pages); run"
