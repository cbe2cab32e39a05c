#!/usr/bin/env bash
# The README's "Your first timing", step by step as written, in tpx16 with
# nothing but a fresh home directory: the PS/2 question answered N; a short
# Low calibration (Skip the synchronisation, S at a known second of the
# system clock, that second entered as the stop instant) whose figure is off
# by no more than the S's delay over the run's length, as promised; an up
# timer that then shows the interval within that error; a down timer run to
# zero; Esc to quit; the calibration file in ~/.local/share/temporix.
. "$(dirname "$0")/lib.sh"

prog=$1
home=$E2E_DIR  # the shell's HOME (lib.sh)
files="$home/.local/share/temporix"
now() { date +%s.%N; }

start_shell 80 25
keys "clear; $prog; echo EXIT=\$?" Enter
check "1. the first start asks the PS/2 question" wait_for 'Is this an IBM PS/2' 10
keys n
check "... N: the main screen" wait_for 'Computer Chronograph' 10

# 2. Calibrate, Low.
keys Down
check "2. Calibrate: Low is not calibrated" wait_for 'LOW: +Not Calibrated' 5
keys Enter
check "Enter: the synchronisation" wait_for 'Synchronize Real Time Clock' 5
keys s
check "S skips it: the run starts" wait_for 'Low Precision Calibration' 5
check "... and shows its start time" wait_for 'Start Time' 5
start=""
for _ in $(seq 1 40); do
    start=$(screen | grep -oE '[0-9]{2}:[0-9]{2}:[0-9]{2}' | head -1)
    [ -n "$start" ] && break
    sleep 0.05
done
check "the start time is there" [ -n "$start" ]
# The known second: eight seconds after the start by the system clock.
length=8
stop=$(( $(date -d "today $start" +%s) + length ))
while [ "$(date +%s)" -lt "$stop" ]; do sleep 0.005; done
keys s
# The S reached the pane by now; the program reads it within a moment more
# (0.1 s is allowed for that on a loaded machine).
late=$(awk -v t="$(now)" -v s="$stop" 'BEGIN { printf "%.3f", t - s }')
check "S at a known second: the stop instant is asked for" wait_for 'Stop Date and Time' 10
read -r eh em es <<<"$(date -d "@$stop" '+%H %M %S')"
eh=$((10#$eh)); em=$((10#$em)); es=$((10#$es))
enter_stop_time "$eh" "$em" "$es"
check "the second of the S is set" wait_for "$(printf '%02d:%02d:%02d' "$eh" "$em" "$es")" 10
keys Enter
check "Enter: Calibration Complete." wait_for 'Calibration Complete\.' 10
check "... TPX16.CAL Updated." wait_for 'TPX16\.CAL Updated\.' 2
keys c
check "C: the summary shows the Low figures" wait_for 'LOW: +32[.,][0-9]{4}' 5
tps=$(screen | grep -oE 'LOW: +32[.,][0-9]{4}' | grep -oE '32[.,][0-9]{4}' | tr , .)
echo "     S sent $late s after the second, $length s run: $tps ticks a second"
# The promise: the error is the S's delay over the run's length (a Low run
# counts whole ticks, one more at most).
check "the figure is off by no more than the delay over the length" \
    awk -v f="$tps" -v d="$late" -v e="$length" 'BEGIN { exit !(f >= 32 && f <= 32 * (1 + (d + 0.1 + 1 / 32) / e) + 0.0001) }'

# 3. An up timer.
keys Down
check "3. the Up Timer screen" wait_for 'UP TIMER' 5
keys Enter
check "Enter: the synchronisation" wait_for 'Synchronize Real Time Clock' 5
keys s
check "S: the event names" wait_for 'Event Timer 2' 5
keys F i r s t Enter Enter
check "1 Start turns usable" bar_usable 1 Start
a1=$(now); keys 1; b1=$(now)
check "1 starts event timer 1" wait_for 'Elapsed Time: +0 +00 +0[0-9][.,][0-9]{2}' 5
sleep 3  # the interval being timed
a2=$(now); keys 1; b2=$(now)
check "1 again stops it" wait_for 'Stop Time: [0-9]{2}:[0-9]{2}:[0-9]{2}[.,][0-9]{2}' 5
shown=$(screen | grep -m1 'Elapsed Time:' | awk '{ print $(NF-3) * 3600 + $(NF-2) * 60 + $(NF-1) }')
echo "     up timer: $shown s for keys sent $(awk -v a="$b1" -v b="$a2" 'BEGIN { printf "%.3f", b - a }') to $(awk -v a="$a1" -v b="$b2" 'BEGIN { printf "%.3f", b - a }') s apart"
check "the elapsed time is the interval, within the calibration's error" python3 -c "
f = 32 / $tps
lo, hi = ($a2 - $b1) * f, ($b2 - $a1) * f
assert lo - 0.1 <= $shown <= hi + 0.1, ($shown, lo, hi)"
keys Escape
check "Esc leaves the run" wait_for 'UP TIMER' 5

# 4. A down timer.
keys Down
check "4. the Down Timer screen" wait_for 'DOWN TIMER' 5
keys Enter
check "Enter: the synchronisation" wait_for 'Synchronize Real Time Clock' 5
keys s
check "S: the game question" wait_for 'as a Game Timer\?' 5
keys n
check "N: the event name" wait_for 'Escape to Quit Data Entry' 5
keys E g g s Escape
check "Esc: Enter Count Down Times" wait_for 'Enter Count Down Times' 5
keys Right Right Up Up Up
check "three seconds set" wait_for '00:00:03' 5
keys Enter
check "Enter: the run screen" wait_for 'Count Down Time: +0 +00 +03[.,]00' 5
check "1 Start turns usable" bar_usable 1 Start
keys 1
check "1 starts it: the remaining time falls" wait_for 'Time Remaining: +0 +00 +0[12][.,][0-9]{2}' 5
check "at zero it shows 00.00" wait_for 'Time Remaining: +0 +00 +00[.,]00' 6
check "... and stops" wait_for '♦' 5
keys Escape
check "Esc returns to the Down Timer screen" wait_for 'DOWN TIMER' 5

# 5. Quitting, 6. the files.
keys Escape
check "5. Esc on a menu screen ends the program" wait_for 'EXIT=0' 10
check "6. TPX16.CAL is in ~/.local/share/temporix" [ "$(stat -c %s "$files/TPX16.CAL" 2>/dev/null)" = 64 ]
kept() { [ "$(od -An -tx1 -j60 -N2 "$files/TPX16.CAL" | tr -d ' ')" = 0000 ] && [ "$(od -An -tu8 -N8 "$files/TPX16.CAL" | tr -d ' ')" -ge 320000 ]; }
check "... with the Low figures and the PS/2 answer No" kept
finish
