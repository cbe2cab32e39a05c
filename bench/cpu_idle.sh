#!/usr/bin/env bash
# Whole-process figures of tpx16 in a real terminal (tmux, 80x25), side by
# side with tty-clock -s (a small terminal clock, the yardstick; Debian
# package tty-clock, for this benchmark only) running in the same tmux
# server over the same intervals, over ROUNDS rounds (medians, and each
# figure's ratio to tty-clock's):
#  - CPU as a percentage of one core, wake-ups a second of all threads
#    (voluntary and involuntary context switches), bytes a second written
#    to the terminal, over SECONDS on the Time screen, About, Calibrate,
#    the help open, and during a Low up-timer run, a Medium down-timer run,
#    a Medium lap run and a split run (each timer counting on screen);
#  - exec to the complete first frame (the title line included) and exec to
#    exit of --version (tty-clock: its first frame and -v), on a
#    pseudo-terminal;
#  - key to frame of a help page turn (PgDn and PgUp in turn);
#  - during the runs, the floor: tpx_wake_floor, a loop that wakes 16 times
#    a second (the pace of a running display) and writes one digit each
#    time, the least any program pays for a count shown 16 times a second
#    on this machine.
# TPX_BENCH_ENV adds environment variables for tpx16 (for example
# TPX_BENCH_ENV="TPX_OVERLAY=127.0.0.1:8099"), so that what they start is
# measured too.
# Usage: bench/cpu_idle.sh BUILD_DIR [SECONDS] [ROUNDS]   (default 30 and 3)
set -euo pipefail
build=${1:-build}
secs=${2:-30}
rounds=${3:-3}
[ "$secs" -gt 60 ] && secs=60 # ./dev bench passes 60 for every script
prog=$(cd "$build" && pwd)/tpx16
frame=$(cd "$build" && pwd)/tpx_first_frame
latency=$(cd "$build" && pwd)/tpx_terminal_latency
floor=$(cd "$build" && pwd)/tpx_wake_floor
clock=$(command -v tty-clock || true)
extra=${TPX_BENCH_ENV:-}
sock="tpx-bench-$$"
dir=$(mktemp -d)
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$dir"' EXIT
# A calibration file that already answers the PS/2 question, with Low
# figures of exactly 32 Hz and Medium of exactly 4,096 Hz (High not
# calibrated).
python3 - "$dir/TPX16.CAL" <<'EOF'
import struct, sys
e = lambda tps, spt: struct.pack('<QQI', tps, spt, 2461034 if spt else 0)
open(sys.argv[1], 'wb').write(e(320000, 312500000) + e(40960000, 2441406) + e(0, 0) + bytes(4))
EOF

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
    tm capture-pane -p -t b >&2
    return 1
}
# Sends KEY until PATTERN shows (a start key typed before the run's second
# is dropped by some timers).
press_until() {
    local i
    for i in 1 2 3 4 5; do
        tm send-keys -t b "$1"
        for _ in $(seq 40); do
            tm capture-pane -p -t b | grep -q -E -- "$2" && return 0
            sleep 0.05
        done
    done
    echo "timed out waiting for: $2" >&2
    return 1
}
# open_run TITLE [KEY...]: Down to the timer screen titled TITLE, KEY (Right
# for Medium) and Enter, and past the clock synchronisation.
open_run() {
    local title=$1
    shift
    tm send-keys -t b Down
    wait_for "$title"
    tm send-keys -t b "$@" Enter
    wait_for 'Synchronize Real Time Clock'
    tm send-keys -t b s
}
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b + 0 == 0) print "-"; else printf "%.2f", a / b }'; }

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
# CPU %, wake-ups/s, bytes/s of one process between two samples.
figures() {
    awk -v a="$1" -v b="$2" 'BEGIN {
        split(a, x, " "); split(b, y, " "); s = (y[4] - x[4]) / 1000
        printf "%.4f %.2f %.1f", 100 * (y[1] - x[1]) / 1e9 / s, (y[2] - x[2]) / s, (y[3] - x[3]) / s
    }'
}
results="$dir/results"
: >"$results"
# measure NAME [floor]: both programs (and the floor) over SECONDS; one line
# per program and round.
measure() {
    local a0 a1 b0 b1 f0 f1
    a0=$(sample "$pid")
    b0=$(sample "$cpid")
    [ -n "${2:-}" ] && f0=$(sample "$fpid")
    sleep "$secs"
    a1=$(sample "$pid")
    b1=$(sample "$cpid")
    [ -n "${2:-}" ] && f1=$(sample "$fpid")
    echo "$1 tpx $(figures "$a0" "$a1")" >>"$results"
    echo "$1 clock $(figures "$b0" "$b1")" >>"$results"
    if [ -n "${2:-}" ]; then echo "floor tpx $(figures "$f0" "$f1")" >>"$results"; fi
}

if [ -z "$clock" ]; then
    echo "tty-clock is not installed (./dev bench installs it)" >&2
    exit 1
fi
tm -f /dev/null new-session -d -s c -x 80 -y 25 "TERM=tmux-256color $clock -s"
tm new-session -d -s f -x 80 -y 25 "$floor 16"
sleep 0.5
cpid=$(tm display-message -p -t c '#{pane_pid}')
fpid=$(tm display-message -p -t f '#{pane_pid}')

echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), $rounds rounds of $secs s${extra:+, with $extra}"
for round in $(seq "$rounds"); do
    # ---- start-up and exit: pseudo-terminal ---------------------------------
    for _ in 1 2 3; do
        env $extra TPX_DATA_DIR="$dir" TERM=xterm-256color "$frame" 'Chronograph' '\e' "$prog" | awk '{ print "first tpx", $3 }'
        TERM=xterm-256color "$frame" "$(date +%Y-)" 'q' "$clock" -s | awk '{ print "first clock", $3 }'
        env $extra TPX_DATA_DIR="$dir" "$latency" exit "$prog" --version | awk '{ print "version tpx", $2 }'
        "$latency" exit "$clock" -v | awk '{ print "version clock", $2 }'
    done >>"$results"
    env $extra TPX_DATA_DIR="$dir" TERM=xterm-256color "$latency" keys Chronograph '\eOP' 'REFERENCE' '\e[6~,\e[5~' 15 '\e\e' "$prog" |
        awk '{ print "pageturn tpx", $5; print "pageworst tpx", $8 }' >>"$results"

    # ---- idle and runs: tmux ------------------------------------------------
    tm new-session -d -s b -x 80 -y 25 "env $extra TPX_DATA_DIR=$dir TPX_SOUND=bell TERM=tmux-256color $prog"
    wait_for 'Computer Chronograph'
    pid=$(tm display-message -p -t b '#{pane_pid}')
    sleep 2 # the Time screen's bars are drawn
    measure time
    tm send-keys -t b Up Up
    wait_for 'A Computer Chronograph'
    measure about
    tm send-keys -t b Down Down Down
    wait_for '► Calibrate  ◄'
    wait_for 'Not Calibrated'
    measure calibrate
    tm send-keys -t b F1
    wait_for 'QUICK HELP REFERENCE'
    sleep 0.5
    measure help
    tm send-keys -t b Escape
    wait_for 'Not Calibrated'

    # A Low up-timer run: timer 1 counting.
    open_run 'UP TIMER'
    wait_for 'Escape to Quit Data Entry'
    tm send-keys -t b Enter Enter
    wait_for '1 Start'
    press_until 1 'Start Time: [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{2}'
    sleep 0.5
    measure up_low floor
    tm send-keys -t b 1
    wait_for 'Stop Time: [0-9]'
    tm send-keys -t b Escape
    wait_for 'UP TIMER'

    # A Medium down-timer run: timer 1 from whole minutes, longer than the
    # measurement.
    open_run 'DOWN TIMER' Right
    wait_for 'as a Game Timer\?|Escape to Quit Data Entry'
    if tm capture-pane -p -t b | grep -q 'as a Game Timer?'; then tm send-keys -t b n; fi
    wait_for 'Escape to Quit Data Entry'
    tm send-keys -t b Escape
    wait_for 'Enter Count Down Times'
    mins=$((secs / 60 + 2))
    tm send-keys -t b Right
    for _ in $(seq 1 "$mins"); do tm send-keys -t b Up; done
    wait_for "00:$(printf '%02d' "$mins"):00"
    tm send-keys -t b Enter
    wait_for "Count Down Time: +0 +$(printf '%02d' "$mins") +00\\.0000"
    press_until 1 'Start Time: [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{4}'
    sleep 0.5
    measure down_medium floor
    tm send-keys -t b Escape
    wait_for 'DOWN TIMER'

    # A Medium lap run: counting, no lap taken.
    open_run 'LAP TIMER' Right
    wait_for 'Escape to Quit Data Entry'
    tm send-keys -t b M i l e Enter
    wait_for 'Start +▄ +Lap +▄ +Stop'
    press_until s 'Start Time: [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{4}'
    sleep 0.5
    measure lap floor
    tm send-keys -t b s
    wait_for 'Report'
    tm send-keys -t b Escape
    wait_for 'LAP TIMER'

    # A split run: event 1 counting.
    open_run 'SPLIT TIMER' Right
    wait_for 'Escape to Quit Data Entry'
    tm send-keys -t b T V Escape
    wait_for 'Start +▄ +Switch +▄ +Halt'
    press_until s 'Start Time: [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{2}'
    sleep 0.5
    measure split floor
    tm send-keys -t b h
    wait_for 'Total Time: [0-9]'
    tm kill-session -t b
done

# ---- the table ----------------------------------------------------------------
fig() { awk -v n="$1" -v w="$2" -v c="$3" '$1 == n && $2 == w { print $c }' "$results" | median; }
printf "%-30s %-27s %-27s %s\n" "" "tpx16" "tty-clock -s" "ratio"
line() {
    local name=$1 label=$2 i t c r unit
    local out_t="" out_c="" out_r=""
    for i in 3 4 5; do
        t=$(fig "$name" tpx $i)
        c=$(fig "$name" clock $i)
        r=$(ratio "$t" "$c")
        case $i in 3) unit="%" ;; 4) unit="/s" ;; 5) unit="B/s" ;; esac
        out_t+=$(printf "%s%s " "$t" "$unit")
        out_c+=$(printf "%s%s " "$c" "$unit")
        out_r+="$r "
    done
    printf "%-30s %-27s %-27s %s\n" "$label" "$out_t" "$out_c" "$out_r"
}
one() {
    local t c
    t=$(fig "$1" tpx 3)
    c=$(fig "$1" clock 3)
    printf "%-30s %-27s %-27s %s\n" "$2" "$t ms" "$c ms" "$(ratio "$t" "$c")"
}
echo "(CPU % of one core, wake-ups a second, bytes a second to the terminal; medians)"
line time "Time screen"
line about "About"
line calibrate "Calibrate"
line help "help open"
line up_low "Low up-timer run"
line down_medium "Medium down-timer run"
line lap "Medium lap run"
line split "split run"
line floor "floor: 16 frames a second"
one first "exec to first whole frame"
one version "exec to exit of --version"
printf "%-30s %-27s %-27s %s\n" "help page turn, key to frame" "$(fig pageturn tpx 3) ms (worst $(fig pageworst tpx 3))" "-" "-"
