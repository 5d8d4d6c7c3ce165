#!/usr/bin/env bash
# Runs a program under an X server of its own, so several can run at once. Each server takes a
# display number from 100 up (the server's own lock file decides who gets a number, so servers
# started together never share one) and reports it once it accepts connections (-displayfd).
# Numbers below 100 stay free: a JUCE program without DISPLAY connects to :0.
# KORVIDAN_XVFB_ARGS adds arguments of the server's own (such as "-extension MIT-SHM").
#   tools/xvfb-shard.sh <W>x<H>x<depth> <program> [arguments...]
set -euo pipefail
screen="${1:?usage: $0 WxHxD program [arguments...]}"
shift
work="$(mktemp -d)"
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; [ -n "$server" ] && wait "$server" 2>/dev/null; rm -rf "$work"' EXIT
display=""
for number in $(seq 100 199); do
  : >"$work/display"
  Xvfb ":$number" -displayfd 3 -screen 0 "$screen" -nolisten tcp ${KORVIDAN_XVFB_ARGS:-} 3>"$work/display" 2>"$work/xvfb.log" &
  server=$!
  for _ in $(seq 1 300); do
    [ -s "$work/display" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  if [ -s "$work/display" ]; then
    display="$number"
    break
  fi
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=""
done
if [ -z "$display" ]; then
  echo "Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
status=0
DISPLAY=":$display" "$@" || status=$?
# A program that a signal ends prints no failure of its own.
if [ $status -gt 128 ]; then
  echo "xvfb-shard: $(basename "$1") ended by signal $((status - 128)) ($(kill -l $((status - 128)) 2>/dev/null || echo unknown))" >&2
fi
exit $status
