#!/usr/bin/env bash
# Idle memory of tpx16 in a real terminal (tmux, 80x25): VmRSS and the
# shared libraries mapped, on the main screen with no sound server
# answering, for TPX_SOUND unset and bell, each with TPX_OVERLAY unset and
# set (no client connected); the median of RUNS starts each. Beside it
# tty-clock -s when it is installed, the yardstick of the other benchmarks.
# Usage: bench/idle_rss.sh BUILD_DIR [SECONDS] [RUNS]
#   SECONDS: how long each start stays on the main screen before it is read
#   (default 2; ./dev bench passes 60, of which this takes at most 5).
set -euo pipefail
build=${1:-build}
settle=${2:-2}
[ "$settle" -gt 5 ] && settle=5
runs=${3:-3}
prog=$(cd "$build" && pwd)/tpx16
clock=$(command -v tty-clock || true)
sock="tpx-rss-$$"
dir=$(mktemp -d)
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$dir"' EXIT
# The PS/2 question answered, nothing calibrated: the main screen at once.
head -c 64 /dev/zero >"$dir/TPX16.CAL"

tm() { tmux -L "$sock" "$@"; }
wait_for() {
    local i=0
    while [ $i -lt 400 ]; do
        tm capture-pane -p -t r | grep -q -- "$1" && return 0
        sleep 0.025
        i=$((i + 1))
    done
    echo "timed out waiting for: $1" >&2
    return 1
}
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print v[int((NR + 1) / 2)] }'; }
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# rss ENV...: VmRSS in kB and the number of shared libraries mapped, of one
# start with those settings.
rss() {
    tm kill-server 2>/dev/null || true
    # No sound server answers: the socket named does not exist.
    tm -f /dev/null new-session -d -s r -x 80 -y 25 \
        "env -i PATH=/usr/bin:/bin HOME=$dir TERM=tmux-256color LANG=C.UTF-8 PULSE_SERVER=unix:$dir/none TPX_DATA_DIR=$dir $* $prog"
    wait_for 'Computer Chronograph'
    local pid
    pid=$(pgrep -f "^$prog" | head -1)
    sleep "$settle"  # the window observed, not a wait for the program
    echo "$(awk '/^VmRSS/ { print $2 }' /proc/"$pid"/status)" \
        "$(awk '$6 ~ /\.so/ { print $6 }' /proc/"$pid"/maps | sort -u | wc -l)"
    tm send-keys -t r Escape
    local i=0
    while kill -0 "$pid" 2>/dev/null && [ $i -lt 200 ]; do sleep 0.025; i=$((i + 1)); done
}
row() {
    local name=$1 k libs
    shift
    : >"$dir/runs"
    for _ in $(seq "$runs"); do rss "$@" >>"$dir/runs"; done
    k=$(awk '{ print $1 }' "$dir/runs" | median)
    libs=$(awk '{ print $2 }' "$dir/runs" | median)
    printf "%-40s %6.1f MB  %3s libraries  (VmRSS %s kB, median of %s)\n" "$name" "$(echo "$k" | awk '{ print $1 / 1024 }')" \
        "$libs" "$k" "$runs"
}

echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
row "TPX_SOUND unset, TPX_OVERLAY unset"
row "TPX_SOUND=bell, TPX_OVERLAY unset" TPX_SOUND=bell
row "TPX_SOUND unset, TPX_OVERLAY set" "TPX_OVERLAY=$(free_port)"
row "TPX_SOUND=bell, TPX_OVERLAY set" TPX_SOUND=bell "TPX_OVERLAY=$(free_port)"
if [ -n "$clock" ]; then
    tm kill-server 2>/dev/null || true
    tm -f /dev/null new-session -d -s r -x 80 -y 25 "env -i PATH=/usr/bin:/bin TERM=tmux-256color $clock -s"
    wait_for "$(date +%Y-)"
    cpid=$(pgrep -f "^$clock -s" | head -1)
    sleep "$settle"
    printf "%-40s %6.1f MB\n" "tty-clock -s" "$(awk '/^VmRSS/ { print $2 / 1024 }' /proc/"$cpid"/status)"
fi
