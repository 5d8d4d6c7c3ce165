#!/usr/bin/env bash
# The editor's costs in one run, each figure printed beside its target: the analysis displays and
# the whole editor painted per UI scale, drawCurve's layer, graph pacing, real engines in a window
# (bench_editor_paint), the meter strip's 40 ms cycle (bench_meter_strip), the waveform views
# (bench_waveform_views) and the cycle's look at the state the host keeps (bench_saved_state_watch).
# Needs the Release build in build/ (or BUILD_DIR) and Xvfb; arguments go to bench_editor_paint
# (--seconds=S, --only=SECTIONS, --png=FOLDER).
#   bash bench/editor.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bench="${BUILD_DIR:-$root/build}/bench"
# Settings and logs of the plug-in go to a folder of the run's own.
HOME="$(mktemp -d)"
XDG_CONFIG_HOME="$HOME/.config"
export HOME XDG_CONFIG_HOME
trap 'rm -rf "$HOME"' EXIT
xvfb() { bash "$root/tools/xvfb-shard.sh" 1280x1024x24 "$@"; }
xvfb "$bench/bench_editor_paint" "$@"
echo
xvfb "$bench/bench_meter_strip"
echo
xvfb "$bench/bench_waveform_views"
echo
"$bench/bench_saved_state_watch"
