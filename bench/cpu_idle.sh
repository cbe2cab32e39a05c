#!/usr/bin/env bash
# Whole-process measurement of tpx16 in a real terminal (tmux, 80x25), side
# by side with tty-clock -s (a small terminal clock, the yardstick) when it
# is installed (Debian package tty-clock; for this benchmark only):
#  - time from exec to the first frame (the main screen with its title
#    block), and to the Time screen's title line, which follows the start-up's
#    measurement of the auto-repeat delays (one whole system-timer tick): the
#    median of RUNS starts on a pseudo-terminal;
#  - over SECONDS (default 60) on the Time screen, on About, on Calibrate and
#    during a Medium calibration run, with tty-clock running meanwhile:
#    CPU as a percentage of one core, wake-ups a second of the whole process
#    (context switches of all its threads), bytes written a second to the
#    terminal;
#  - the same for the 2 s after S starts the Medium run (the wait for the
#    clock's next second), and over SECONDS of a Medium up-timer run with
#    timer 1 counting on screen.
# Usage: bench/cpu_idle.sh BUILD_DIR [SECONDS] [RUNS]
set -euo pipefail
build=${1:-build}
secs=${2:-60}
runs=${3:-5}
prog=$(cd "$build" && pwd)/tpx16
frame=$(cd "$build" && pwd)/tpx_first_frame
clock=$(command -v tty-clock || true)
sock="tpx-bench-$$"
dir=$(mktemp -d)
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$dir"' EXIT
# A calibration file that already answers the PS/2 question, with Medium
# figures of exactly 4,096 Hz for the up timer (Low and High not calibrated).
python3 - "$dir/TPX16.CAL" <<'EOF'
import struct, sys
e = lambda tps, spt: struct.pack('<QQI', tps, spt, 2461034 if spt else 0)
open(sys.argv[1], 'wb').write(e(0, 0) + e(40960000, 2441406) + e(0, 0) + bytes(4))
EOF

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
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print v[int((NR + 1) / 2)] }'; }

# ---- first frame ----------------------------------------------------------
ff() {
    local pattern=$1 quit=$2
    shift 2
    for _ in $(seq "$runs"); do
        "$frame" "$pattern" "$quit" "$@" | awk '{ print $3 }'
    done | median
}
ff_tpx=$(TPX_DATA_DIR=$dir TERM=xterm-256color ff 'Temporix' '\e' "$prog")
ff_title=$(TPX_DATA_DIR=$dir TERM=xterm-256color ff 'Chronograph' '\e' "$prog")
ff_clock=-
[ -n "$clock" ] && ff_clock=$(TERM=xterm-256color ff "$(date +%Y-)" 'q' "$clock" -s)

# ---- idle and run costs ---------------------------------------------------
# CPU nanoseconds and context switches (each a wake-up) of every thread, and
# the bytes written: one line.
sample() {
    local pid=$1 ns=0 cs=0 t
    for t in /proc/"$pid"/task/*; do
        ns=$((ns + $(cut -d' ' -f1 "$t/schedstat" 2>/dev/null || echo 0)))
        cs=$((cs + $(awk '/ctxt_switches/ { s += $2 } END { print s + 0 }' "$t/status" 2>/dev/null || echo 0)))
    done
    echo "$ns $cs $(awk '/^wchar/ { print $2 }' /proc/"$pid"/io) $(now_ms)"
}
# Figures of one process between two samples: CPU %, wake-ups/s, bytes/s.
figures() {
    awk -v a="$1" -v b="$2" 'BEGIN {
        split(a, x, " "); split(b, y, " "); s = (y[4] - x[4]) / 1000
        printf "%7.3f%% %7.1f/s %9.1f B/s", 100 * (y[1] - x[1]) / 1e9 / s, (y[2] - x[2]) / s, (y[3] - x[3]) / s
    }'
}
measure() {
    local name=$1 len=$2 a0 a1 b0 b1 clockFigures="-"
    a0=$(sample "$pid")
    [ -n "$cpid" ] && b0=$(sample "$cpid")
    sleep "$len"
    a1=$(sample "$pid")
    [ -n "$cpid" ] && b1=$(sample "$cpid") && clockFigures=$(figures "$b0" "$b1")
    printf "%-26s %s   | %s\n" "$name" "$(figures "$a0" "$a1")" "$clockFigures"
}

tm -f /dev/null new-session -d -s b -x 80 -y 25 "TPX_DATA_DIR=$dir TERM=tmux-256color $prog"
cpid=""
if [ -n "$clock" ]; then
    tm new-session -d -s c -x 80 -y 25 "TERM=tmux-256color $clock -s"
    cpid=$(pgrep -f "^$clock -s" | head -1)
fi
wait_for 'Computer Chronograph'
pid=$(pgrep -f "^$prog" | head -1)
sleep 2  # the Time screen's bars are drawn

echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%-26s %8s %9s %13s   | %s\n" "" "CPU" "wake-ups" "to terminal" "tty-clock -s: the same"
printf "%-26s %s   | %s\n" "time to first frame" "$(printf '%7s ms' "$ff_tpx")" "$ff_clock ms"
printf "%-26s %s\n" "time to the Time title" "$(printf '%7s ms' "$ff_title")"
measure "Time screen (bars)" "$secs"
tm send-keys -t b Up Up
wait_for 'A Computer Chronograph'
measure "About screen" "$secs"
tm send-keys -t b Down Down Down
wait_for '► Calibrate  ◄'
wait_for 'Not Calibrated'
measure "Calibrate screen" "$secs"
# A Medium calibration run: the RTC at 4,096 Hz, the run's own handlers.
tm send-keys -t b Right Enter
wait_for 'Synchronize Real Time Clock'
tm send-keys -t b s
measure "start of a Medium run, 2 s" 2
wait_for 'Medium Precision Calibration'
measure "Medium run (4,096 Hz)" "$secs"
tm send-keys -t b s
wait_for 'Stop Date and Time'
tm send-keys -t b Escape
wait_for 'Not Calibrated'
# A Medium up-timer run: timer 1 counting, its elapsed line redrawn.
tm send-keys -t b Down
wait_for 'UP TIMER'
tm send-keys -t b Right Enter
wait_for 'Synchronize Real Time Clock'
tm send-keys -t b s
wait_for 'Use Race Timer'
tm send-keys -t b n
wait_for 'Event Timer 2'
tm send-keys -t b Enter Enter
wait_for '1 Start'
tm send-keys -t b 1
measure "Medium up timer" "$secs"
tm send-keys -t b 1
wait_for 'Stop Time: [0-9]'
tm send-keys -t b Escape
wait_for 'UP TIMER'
tm send-keys -t b Escape
