# Shared by the benchmarks that drive the test host (tools/host) in real time and read the
# process's CPU time and memory from /proc: bench/hidden_editor.sh, bench/whole_process.sh.
# Sourced, not run. Sets root, build, host, plugin and work (a temporary folder, removed on
# exit, that also holds the plug-ins' settings and logs), and defines the helpers below.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
host="$build/tools/host/korvidan-host"
plugin="$(find "$build" -name '*Korvidan.vst3' -type d -print -quit)"
[ -x "$host" ] || { echo "no test host at $host (build first)" >&2; exit 1; }
[ -n "$plugin" ] || { echo "no Korvidan.vst3 under $build" >&2; exit 1; }

work="$(mktemp -d)"
# Settings and logs of the plug-in go to the run's own folder.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$XDG_CONFIG_HOME"
trap 'rm -rf "$work"' EXIT

ticksPerSecond="$(getconf CLK_TCK)"
# utime + stime of every thread of the process, in clock ticks.
cpuTicks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Voluntary context switches of one thread (its sleeps, so its wake-ups): process, thread.
wakeups() { awk '/^voluntary_ctxt_switches:/ { print $2 }' "/proc/$1/task/$2/status"; }
# Per second between two (time, count) readings.
perSecond() { awk -v t0="$1" -v c0="$2" -v t1="$3" -v c1="$4" 'BEGIN { printf "%.1f", (c1 - c0) / (t1 - t0) }'; }
# The plug-in's timer thread that the test host named (--print-timer-thread) in its log.
timerThreadIn() { # log
    waitForLine "$1" "Plug-in timer thread: "
    sed -n 's/^Plug-in timer thread: \([0-9]*\)$/\1/p' "$1" | head -n 1
}
# The machine's load average over the last minute.
loadAverage() { cut -d ' ' -f 1 /proc/loadavg; }
# Resident set of the process in MB.
rssMegabytes() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
now() { date +%s.%N; }
# Percent of one core between two (time, ticks) readings.
percent() { awk -v t0="$1" -v c0="$2" -v t1="$3" -v c1="$4" -v hz="$ticksPerSecond" 'BEGIN { printf "%.2f", (c1 - c0) / hz / (t1 - t0) * 100 }'; }
waitForLine() { # file, text
    until grep -q "$2" "$1" 2>/dev/null; do sleep 0.02; done
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

xvfb() { bash "$root/tools/xvfb-shard.sh" 1280x1024x24 "$@"; }

export -f cpuTicks rssMegabytes now percent waitForLine median wakeups perSecond timerThreadIn loadAverage
export host plugin work ticksPerSecond
