#!/usr/bin/env bash
# Runs a program under an X server of its own. Xvfb picks a free display itself (-displayfd) and
# reports it once it accepts connections, so several of these can start at once without racing
# for a display number, as xvfb-run -a does.
#   tools/xvfb-shard.sh <W>x<H>x<depth> <program> [arguments...]
set -euo pipefail
screen="${1:?usage: $0 WxHxD program [arguments...]}"
shift
work="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 1 300); do
  [ -s "$work/display" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
display="$(head -n 1 "$work/display" 2>/dev/null || true)"
if [ -z "$display" ]; then
  echo "Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
status=0
DISPLAY=":$display" "$@" || status=$?
exit $status
