#!/usr/bin/env bash
# Whole-process CPU of tpx16 in a real terminal (tmux, 80x25) while a Medium
# down timer counts (4,096 ticks a second, the remaining time redrawn as it
# falls), as a percentage of one core, with the wake-ups a second of all its
# threads and the bytes a second it writes to the terminal.
# Usage: bench/cpu_down_timer.sh BUILD_DIR [SECONDS]   (default 30)
set -euo pipefail
build=${1:-build}
secs=${2:-30}
prog=$(cd "$build" && pwd)/tpx16
sock="tpx-bench-down-$$"
dir=$(mktemp -d)
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$dir"' EXIT
# Medium calibrated at exactly 4,096 Hz; the PS/2 question answered.
{
    head -c 20 /dev/zero
    printf '\x00\x00\x71\x02\x00\x00\x00\x00\xbe\x40\x25\x00\x00\x00\x00\x00\x59\x68\x25\x00'
    head -c 24 /dev/zero
} >"$dir/TPX16.CAL"

tm() { tmux -L "$sock" "$@"; }
now_ms() { date +%s%3N; }
wait_for() {
    local i=0
    while [ $i -lt 400 ]; do
        tm capture-pane -p -t b | grep -q -E -- "$1" && return 0
        sleep 0.025
        i=$((i + 1))
    done
    echo "timed out waiting for: $1" >&2
    exit 1
}
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
switches() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ { n += $2 } END { print n }'; }

tm -f /dev/null new-session -d -s b -x 80 -y 25 "TPX_DATA_DIR=$dir TPX_SOUND=bell TERM=tmux-256color $prog"
wait_for 'Computer Chronograph'
pid=$(tm display-message -p -t b '#{pane_pid}')
hz=$(getconf CLK_TCK)
tm send-keys -t b Down Down Down
wait_for 'DOWN TIMER'
tm send-keys -t b Right Enter
wait_for 'Synchronize Real Time Clock'
tm send-keys -t b s
wait_for 'Escape to Quit Data Entry'
tm send-keys -t b Escape
wait_for 'Enter Count Down Times'
# Timer 1: whole minutes, more than the measurement lasts.
mins=$((secs / 60 + 1))
tm send-keys -t b Right
for _ in $(seq 1 "$mins"); do tm send-keys -t b Up; done
wait_for "00:$(printf '%02d' "$mins"):00"

tm send-keys -t b Enter
wait_for "Count Down Time: +0 +$(printf '%02d' "$mins") +00\\.0000"
sleep 1.2
tm send-keys -t b 1
wait_for 'Start Time: [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{4}'
out="$dir/out"
: >"$out"
tm pipe-pane -t b -o "cat >>'$out'"
t0=$(now_ms); c0=$(cpu_ticks "$pid"); w0=$(switches "$pid")
sleep "$secs"
t1=$(now_ms); c1=$(cpu_ticks "$pid"); w1=$(switches "$pid")
tm pipe-pane -t b
bytes=$(wc -c <"$out")
awk -v c=$((c1 - c0)) -v hz="$hz" -v ms=$((t1 - t0)) -v w=$((w1 - w0)) -v b="$bytes" \
    'BEGIN { s = ms / 1000; printf "Medium down timer      %6.3f%% of one core over %.1f s, %d wake-ups a second, %d bytes a second to the terminal\n", 100 * c / hz / s, s, w / s, b / s }'
tm send-keys -t b Escape
