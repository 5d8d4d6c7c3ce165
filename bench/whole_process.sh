#!/usr/bin/env bash
# The whole plug-in as a mixing engineer meets it: the test host (tools/host) plays a programme
# file in real time in 512-frame blocks at 48 kHz, transport playing, and the process's CPU time
# (user + system, every thread) over a fixed stretch and its resident memory at the stretch's end
# are read from /proc. Every figure is taken above an idle pass-through VST2 (bench_passthrough)
# in the same host, round by round, and is the median over rounds; in each round the conditions
# run one after the other (interleaved), so machine load shifts them alike.
#
# Against an installed peer analyser (Debian's lsp-plugins-vst: the spectrum analyser x2 and the
# phase detector VST2), editor closed and open:
#   - editor closed, playing: CPU above idle; target at most 1.5 % of a core;
#   - Spectrum page open (peer: spectrum analyser x2 with its window open) and Correlation page
#     open (peer: phase detector's window): CPU above idle; target at most the peer's;
#   - memory of a first instance (RSS above idle), editor closed: target below 45 MB; and what the
#     editor adds (Spectrum page open minus closed): target at most 25 MB.
# Each row prints its target and "ok" or "MISSED" (ours; with --before, the older build's figure
# and the ratio after / before beside it). Needs the Release build in build/ (or BUILD_DIR),
# ffmpeg, Xvfb and lsp-plugins-vst (tools/install-deps.sh).
#   bash bench/whole_process.sh [--runs N] [--seconds S] [--before FOLDER] [--skip-open]
# S is the measured stretch (default 20); N the rounds (default 3); FOLDER holds another build's
# Korvidan.vst3 (for example a copy of build/Korvidan_artefacts/Release taken before a change),
# measured in the same rounds; --skip-open leaves out the editor rows.
set -euo pipefail
if [ -z "${KORVIDAN_WHOLE_PROCESS_X:-}" ]; then
    # The whole run under one X server: the renders need none, the editors do.
    KORVIDAN_WHOLE_PROCESS_X=1 exec bash "$(dirname "$0")/../tools/xvfb-shard.sh" 1280x1024x24 bash "$0" "$@"
fi
runs=3
seconds=20
before=""
open=1
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --seconds) seconds="$2"; shift 2 ;;
        --before) before="$2"; shift 2 ;;
        --skip-open) open=0; shift ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
source "$(dirname "$0")/host_common.sh"

passthrough="$build/bench/korvidan-passthrough.so"
peerSpectrum=/usr/lib/vst/lsp-plugins/spectrum-analyzer-x2.so
peerPhase=/usr/lib/vst/lsp-plugins/phase-detector.so
[ -f "$passthrough" ] || { echo "no $passthrough (build the bench_passthrough target)" >&2; exit 1; }
for p in "$peerSpectrum" "$peerPhase"; do
    [ -f "$p" ] || { echo "no $p: install lsp-plugins-vst" >&2; exit 1; }
done
beforePlugin=""
if [ -n "$before" ]; then
    beforePlugin="$(find "$before" -name '*Korvidan.vst3' -type d -print -quit)"
    [ -n "$beforePlugin" ] || { echo "no Korvidan.vst3 under $before" >&2; exit 1; }
fi

# A programme-like stereo file: two pink noises (partly correlated through the mix), slowly
# swelling, long enough for every stretch.
length=$((seconds + 8))
input="$work/programme.wav"
ffmpeg -loglevel error -filter_complex \
    "anoisesrc=color=pink:amplitude=0.3:duration=$length:sample_rate=48000:seed=1[a];
     anoisesrc=color=pink:amplitude=0.3:duration=$length:sample_rate=48000:seed=2[b];
     [a][b]amerge=inputs=2,pan=stereo|c0=0.8*c0+0.2*c1|c1=0.2*c0+0.8*c1,volume='0.6+0.4*sin(2*PI*t/7)':eval=frame" \
    -c:a pcm_f32le "$input"

# CPU of a running host over the stretch, RSS at its end; then stops it. Prints "cpu rss".
sampleAndStop() { # pid
    local t0 c0 t1 c1 rss
    t0="$(now)"; c0="$(cpuTicks $1)"
    sleep "$seconds"
    t1="$(now)"; c1="$(cpuTicks $1)"; rss="$(rssMegabytes $1)"
    kill $1
    wait $1 2>/dev/null || true
    echo "$(percent "$t0" "$c0" "$t1" "$c1") $rss"
}

# The paced render with no editor: CPU over the stretch from 3 s in, RSS at its end. Prints
# "cpu rss".
measureClosed() { # plugin
    local log="$work/render.log"
    "$host" render "$1" "$input" "$work/out.wav" --paced --playing >"$log" 2>&1 &
    local pid=$!
    sleep 3
    sampleAndStop $pid
}

# The editor open while the file plays: CPU from 2 s after the editor opened over the stretch,
# RSS at its end. Prints "cpu rss". No picture is taken: the host's window grab and its buffers
# (about 7 MB at once) would count in the memory.
measureOpen() { # plugin [page]
    local log="$work/editor.log" params=()
    [ -n "${2:-}" ] && params=(--param "Selected Tab=$2")
    : >"$log"
    "$host" editor "$1" "$work/last.png" --input "$input" --playing "${params[@]}" --timeout 0 >"$log" 2>&1 &
    local pid=$!
    waitForLine "$log" "Editor open"
    sleep 2
    sampleAndStop $pid
}

# name|kind|plugin|page
conditions=("idle|closed|$passthrough|"
            "ours.closed|closed|$plugin|"
            "peer.closed|closed|$peerSpectrum|")
[ -n "$beforePlugin" ] && conditions+=("before.closed|closed|$beforePlugin|")
if [ $open = 1 ]; then
    conditions+=("ours.spectrum|open|$plugin|Spectrum"
                 "peer.spectrum|open|$peerSpectrum|"
                 "ours.correlation|open|$plugin|Correlation"
                 "peer.correlation|open|$peerPhase|")
    [ -n "$beforePlugin" ] && conditions+=("before.spectrum|open|$beforePlugin|Spectrum"
                                           "before.correlation|open|$beforePlugin|Correlation")
fi

declare -A cpu rss
for ((round = 0; round < runs; ++round)); do
    for c in "${conditions[@]}"; do
        IFS='|' read -r name kind path page <<<"$c"
        if [ "$kind" = closed ]; then
            read -r u m < <(measureClosed "$path")
        else
            read -r u m < <(measureOpen "$path" "$page")
        fi
        cpu[$name]+="$u "
        rss[$name]+="$m "
        echo "round $((round + 1)): $name cpu $u % rss $m MB" >&2
    done
done

# Median over rounds of (condition - the same round's idle); for memory the open editor is
# taken above the same build's closed instance instead.
aboveMedian() { # table name base
    local -n table=$1
    local values=() base=() i
    read -r -a values <<<"${table[$2]}"
    read -r -a base <<<"${table[$3]}"
    local diffs=()
    for ((i = 0; i < ${#values[@]}; ++i)); do
        diffs+=("$(awk -v a="${values[$i]}" -v b="${base[$i]}" 'BEGIN { printf "%.2f", a - b }')")
    done
    median "${diffs[@]}"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0.005 || b < -0.005) printf "%.2fx", a / b; else print "-" }'; }
verdict() { awk -v v="$1" -v t="$2" -v op="$3" 'BEGIN { ok = (op == "<") ? v < t : v <= t; print ok ? "ok" : "MISSED" }'; }

row() { # label ours before peer target-text target op
    local r=""
    [ -n "$beforePlugin" ] && r="$(ratio "$2" "$3")"
    printf '%-44s %8s %8s %7s %8s  %-22s %s\n' "$1" "$2" "${3:--}" "$r" "${4:--}" "$5" "$(verdict "$2" "$6" "$7")"
}

echo "Whole process: korvidan-host playing a programme file in real time (512-frame blocks, 48 kHz),"
echo "CPU of all threads (% of one core) over ${seconds} s and RSS (MB), above an idle pass-through VST2,"
echo "medians of $runs interleaved rounds. Peer: lsp-plugins-vst (spectrum analyser x2, phase detector)."
printf '%-44s %8s %8s %7s %8s  %-22s %s\n' "measure" "ours" "before" "after/b" "peer" "target" ""
b() { [ -n "$beforePlugin" ] && aboveMedian "$1" "before.$2" "$3" || true; }
oursClosed="$(aboveMedian cpu ours.closed idle)"
row "editor closed, playing: CPU" "$oursClosed" "$(b cpu closed idle)" "$(aboveMedian cpu peer.closed idle)" \
    "at most 1.5 %" 1.5 "<="
if [ $open = 1 ]; then
    peer="$(aboveMedian cpu peer.spectrum idle)"
    row "Spectrum page open: CPU" "$(aboveMedian cpu ours.spectrum idle)" "$(b cpu spectrum idle)" "$peer" \
        "at most the peer's" "$peer" "<="
    peer="$(aboveMedian cpu peer.correlation idle)"
    row "Correlation page open: CPU" "$(aboveMedian cpu ours.correlation idle)" "$(b cpu correlation idle)" "$peer" \
        "at most the peer's" "$peer" "<="
fi
row "first instance, editor closed: RSS" "$(aboveMedian rss ours.closed idle)" "$(b rss closed idle)" \
    "$(aboveMedian rss peer.closed idle)" "below 45 MB" 45 "<"
if [ $open = 1 ]; then
    row "editor open (Spectrum) adds: RSS" "$(aboveMedian rss ours.spectrum ours.closed)" \
        "$([ -n "$beforePlugin" ] && aboveMedian rss before.spectrum before.closed || true)" \
        "$(aboveMedian rss peer.spectrum peer.closed)" "at most 25 MB" 25 "<="
fi
