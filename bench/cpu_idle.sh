#!/usr/bin/env bash
# Whole-process measurement of tpx16 in a real terminal (tmux, 80x25):
#  - time from start to the first frame of the main screen,
#  - CPU used over SECONDS (default 60) on the main menu's Time screen, on
#    the About screen and during a Medium calibration run, as a percentage of
#    one core (the whole process: engine, redraws and terminal output).
# Usage: bench/cpu_idle.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=${1:-build}
secs=${2:-60}
prog=$(cd "$build" && pwd)/tpx16
sock="tpx-bench-$$"
dir=$(mktemp -d)
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$dir"' EXIT
# A calibration file that already answers the PS/2 question.
head -c 64 /dev/zero >"$dir/TPX16.CAL"

tm() { tmux -L "$sock" "$@"; }
now_ms() { date +%s%3N; }
wait_for() {
    local i=0
    while [ $i -lt 400 ]; do
        tm capture-pane -p -t b | grep -q -- "$1" && return 0
        sleep 0.025
        i=$((i + 1))
    done
    echo "timed out waiting for: $1" >&2
    return 1
}
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

start=$(now_ms)
tm -f /dev/null new-session -d -s b -x 80 -y 25 "TPX_DATA_DIR=$dir TERM=tmux-256color $prog"
wait_for 'Computer Chronograph'
first=$(( $(now_ms) - start ))
pid=$(pgrep -f "^$prog" | head -1)
hz=$(getconf CLK_TCK)

measure() {
    local name=$1
    local t0 c0 t1 c1
    t0=$(now_ms); c0=$(cpu_ticks "$pid")
    sleep "$secs"
    t1=$(now_ms); c1=$(cpu_ticks "$pid")
    awk -v c=$((c1 - c0)) -v hz="$hz" -v ms=$((t1 - t0)) -v n="$name" \
        'BEGIN { printf "%-22s %6.3f%% of one core over %.1f s\n", n, 100 * c / hz / (ms / 1000), ms / 1000 }'
}

echo "time to first frame     ${first} ms"
measure "Time screen (bars)"
tm send-keys -t b Up Up
wait_for 'A Computer Chronograph'
measure "About screen"
# A Medium calibration run: the RTC at 4,096 Hz, the run's own handlers.
tm send-keys -t b Down Down Down
wait_for '► Calibrate  ◄'
wait_for 'Not Calibrated'
tm send-keys -t b Right Enter
wait_for 'Synchronize Real Time Clock'
tm send-keys -t b s
wait_for 'Medium Precision Calibration'
measure "Medium run (4,096 Hz)"
tm send-keys -t b s
wait_for 'Stop Date and Time'
tm send-keys -t b Escape
wait_for 'Not Calibrated'
tm send-keys -t b Escape
