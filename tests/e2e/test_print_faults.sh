#!/usr/bin/env bash
# A print that fails is a printer fault the user sees, in a real terminal,
# with both programs: a print command that fails (|false, |nosuchcmd, |head
# -c 100 >FILE) is an I/O error, its messages are in the printer log, F7 and
# F8 keep their file after it; Retry starts the command once more and sends
# the job from its first byte (a command that fails once then works gets the
# images byte for byte, and F7 deletes the file); a command that takes
# nothing is a time-out, Cancel stops it and the next print starts clean; a
# FIFO without a reader is NOT SELECTED at once and Retry reaches a reader
# started later, one whose reader takes nothing is a time-out that leaves the
# program answering; at exit a command still holding its job is named and
# stopped.
. "$(dirname "$0")/lib.sh"

tpx16=$1
tpx32=${2:-$1}
data="$E2E_DIR/data"
state="$E2E_DIR/state"
log="$state/temporix/printer.log"
mkdir -p "$data"
head -c 64 /dev/zero >"$data/TPX16.CAL"
head -c 64 /dev/zero >"$data/TPX32.CAL"
fixtures="$(cd "$(dirname "$0")/../fixtures" && pwd)"

# run PROG PRINTER: the program on the Calibrate item, printing to PRINTER.
run() {
    keys "clear; XDG_STATE_HOME=$state TPX_PRINTER='$2' TPX_DATA_DIR=$data $1; echo EXIT=\$?" Enter
    check "$(basename "$1") with $2: main screen" wait_for 'Computer Chronograph' 10
    keys Down
    check "$(basename "$1"): Calibrate" wait_for 'Calibrate provides three levels' 5
}
quit() {
    keys Escape
    check "$1: the program ends" wait_for 'EXIT=0' 15
}
# to_lap: from Calibrate, down to the Lap Timer item (one key at a time: a
# screen may discard keys typed ahead of it).
to_lap() {
    local item
    for item in 'Up Timer  ◄' 'Down Timer ◄' 'Lap Timer  ◄'; do
        keys Down
        check "$item selected" wait_for "$item" 5
    done
}
wait_until() {  # wait_until SECONDS COMMAND...: true once COMMAND is
    local tries=$(($1 * 20)) i=0
    shift
    while [ $i -lt $tries ]; do
        "$@" && return 0
        sleep 0.05
        i=$((i + 1))
    done
    return 1
}
gone() { ! kill -0 "$1" 2>/dev/null; }
lines_of() { tr -cd '\n' <"$1" | wc -c; }
# starts "|COMMAND": how often the log shows the command started (its line:
# the date, the time, the command line).
starts() { awk -v c="$1" 'substr($0, 21) == c' "$log" 2>/dev/null | wc -l; }
joined() { tm capture-pane -p -J -t "$E2E_TARGET"; }
wait_joined() {  # wait_joined REGEX SECONDS: the pane with wrapped lines joined
    local i
    for i in $(seq 1 $(($2 * 20))); do
        joined | grep -q -E -- "$1" && return 0
        sleep 0.05
    done
    return 1
}
first_bytes() { head -c "$2" "$1" 2>/dev/null | od -An -tx1 | tr -d ' \n'; }

start_shell 80 25

# ---- |false: F7 keeps the file; the log has the command -----------------------------
run "$tpx16" '|false'
keys F6 F6
check "two images in TPX16.PRN" wait_until 10 eval '[ "$(stat -c %s "$data/TPX16.PRN" 2>/dev/null)" = 4100 ]'
cp "$data/TPX16.PRN" "$E2E_DIR/two.prn"
keys F7
check "|false: I/O ERROR" wait_for 'I/O ERROR' 10
check "... and only one command started" test "$(starts '|false')" -eq 1
keys c
check "Cancel closes the report" wait_gone 'Printer Error Reporting System' 5
check "F7 keeps TPX16.PRN after a failed job" cmp -s "$data/TPX16.PRN" "$E2E_DIR/two.prn"
check "the log names the command and its exit status" wait_until 5 grep -q '|false: exit status 1' "$log"
quit tpx16

# ---- |nosuchcmd: a Print Screen, with tpx32 -------------------------------------------
run "$tpx32" '|nosuchcmd-tpx'
keys F12
check "|nosuchcmd: I/O ERROR" wait_for 'I/O ERROR' 10
keys c
check "Cancel closes the report" wait_gone 'Printer Error Reporting System' 5
check "the log says why" grep -q 'nosuchcmd-tpx: .*not found' "$log"
quit tpx32

# ---- |head -c 100 >FILE: F8 keeps the lap file; Retry starts it once more ----------------
cp "$fixtures/lap_low_91.lap" "$data/TPX16.LAP"
run "$tpx16" "|head -c 100 >$E2E_DIR/head.out"
to_lap
head_cmd="|head -c 100 >$E2E_DIR/head.out"
before=$(starts "$head_cmd")
keys F8
check "|head -c 100: I/O ERROR" wait_for 'I/O ERROR' 10
keys r
check "Retry: the command once more" wait_until 5 eval '[ "$(starts "$head_cmd")" -eq $((before + 2)) ]'
check "... and the fault again" wait_for 'I/O ERROR' 10
keys c
check "Cancel closes the report" wait_gone 'Printer Error Reporting System' 5
check "no further command" test "$(starts "$head_cmd")" -eq $((before + 2))
check "F8 keeps TPX16.LAP after a failed job" cmp -s "$data/TPX16.LAP" "$fixtures/lap_low_91.lap"
quit tpx16

# ---- a command that takes nothing: TIME-OUT, Cancel stops it, the next print is clean ----
gate="$E2E_DIR/gate"
run "$tpx32" "|echo \$\$ >$E2E_DIR/pid; while [ ! -e $gate ]; do sleep 0.05; done; exec cat >>$E2E_DIR/clean.out"
keys F12
check "a command that takes nothing: TIMEOUT" wait_for 'TIMEOUT' 10
keys c
check "Cancel closes the report" wait_gone 'Printer Error Reporting System' 5
pid=$(cat "$E2E_DIR/pid" 2>/dev/null)
check "the cancelled command is stopped" wait_until 5 gone "${pid:-0}"
touch "$gate"
keys F12
check "the next print arrives" retrying_timeouts 10 eval '[ "$(lines_of "$E2E_DIR/clean.out" 2>/dev/null)" = 33 ]'
check "... it starts clean, nothing of the cancelled job" test "$(first_bytes "$E2E_DIR/clean.out" 5)" = 0d0a0a0a0a
check "... one screen" test "$(grep -c 'Calibrate provides' "$E2E_DIR/clean.out")" = 1
quit tpx32

# ---- a FIFO without a reader: NOT SELECTED at once; a reader, Retry: the whole screen ------
fifo="$E2E_DIR/fifo"
mkfifo "$fifo"
run "$tpx16" "$fifo"
keys F12
check "a FIFO without a reader: NOT SELECTED" wait_for 'NOT SELECTED' 5
cat "$fifo" >"$E2E_DIR/fifo.out" &
reader=$!
trap 'kill $reader 2>/dev/null; tmux -L "$E2E_SOCKET" kill-server 2>/dev/null; rm -rf "$E2E_DIR" 2>/dev/null || true' EXIT
# Retry until the reader has opened its end (it may not have started yet).
for _ in 1 2 3 4 5; do
    keys r
    wait_until 2 gone $reader && break
done
check "Retry: the reader has the job" gone $reader
check "... the whole screen" test "$(lines_of "$E2E_DIR/fifo.out")" = 33
check "... with its text" grep -q 'Calibrate provides three levels of calibration' "$E2E_DIR/fifo.out"
check "the report is gone" wait_gone 'Printer Error Reporting System' 5
# A reader that holds the FIFO open and reads nothing: a TIMEOUT, and the
# program keeps answering.
sleep 30 <"$fifo" &
holder=$!
trap 'kill $reader $holder 2>/dev/null; tmux -L "$E2E_SOCKET" kill-server 2>/dev/null; rm -rf "$E2E_DIR" 2>/dev/null || true' EXIT
keys F12
for _ in 1 2 3 4 5; do
    wait_for 'TIMEOUT' 3 && break
    keys r  # NOT SELECTED while the holder had yet to open its end
done
check "a reader that takes nothing: TIMEOUT" wait_for 'TIMEOUT' 2
keys c
check "Cancel closes the report" wait_gone 'Printer Error Reporting System' 5
keys Down
check "the program still answers at once" wait_for 'Up Timer  ◄' 5
kill $holder 2>/dev/null
quit tpx16

# ---- fails once, then works: Retry gives the images byte for byte; F7 deletes the file ------
rm -f "$data/TPX32.PRN"
run "$tpx32" "|if [ -e $E2E_DIR/once ]; then exec cat >$E2E_DIR/once.out; fi; touch $E2E_DIR/once; exit 1"
keys F6 F6
check "two images in TPX32.PRN" wait_until 10 eval '[ "$(stat -c %s "$data/TPX32.PRN" 2>/dev/null)" = 4100 ]'
cp "$data/TPX32.PRN" "$E2E_DIR/images.prn"
keys F7
check "the first start fails: I/O ERROR" wait_for 'I/O ERROR' 10
keys r
check "after Retry F7 deletes TPX32.PRN" retrying_timeouts 10 test ! -e "$data/TPX32.PRN"
expected="$E2E_DIR/expected.txt"
{
    for i in 0 1; do
        printf '\r\n\n\n\n'
        tail -c +$((i * 2050 + 1)) "$E2E_DIR/images.prn" | head -c 2050 | tr '\020\032\021\033\030\036\031\037' '>><<UUDD'
    done
    printf '\f'
} | iconv -f CP437 -t UTF-8 >"$expected"
check "the command got the job byte for byte" cmp "$E2E_DIR/once.out" "$expected"
quit tpx32

# ---- at exit: a command still holding its job is named and stopped -----------------------
run "$tpx16" "|echo \$\$ >$E2E_DIR/pid2; exec sleep 30"
keys F12
check "|sleep 30: TIMEOUT" wait_for 'TIMEOUT' 10
pid=$(cat "$E2E_DIR/pid2" 2>/dev/null)
kill -TERM "$(pgrep -P "$(pane_flag pane_pid)" -x tpx16)"
check "at the end, after the terminal is given back, the command is named" \
    wait_joined 'tpx16: print command "\|echo.*sleep 30" did not take its job within 10 s: [0-9,]+ bytes not taken; stopped' 20
check "... and the program ends" wait_for 'EXIT=143' 5
check "... and leaves no process holding its job" wait_until 5 gone "${pid:-0}"
finish
