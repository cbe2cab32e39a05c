#!/usr/bin/env bash
# The up and race timers in a real terminal, with a calibration file of
# exact figures (Low 32 Hz, Medium 4,096 Hz, High 37,037 x 10^-14 s a pass):
# a Low timer started and stopped about two seconds apart shows the interval
# the test measured around its two key sends; B gives both timers one start
# time; a race with three finishers shows three increasing times; the High
# timer shows a tick count and the total seconds that follow from it.
. "$(dirname "$0")/lib.sh"

cal() {  # the 64 bytes: Low, Medium, High (ticks/s, seconds/tick, date), PS/2 answer No
    python3 - "$1" <<'EOF'
import struct, sys
e = lambda tps, spt: struct.pack('<QQI', tps, spt, 2461034)
open(sys.argv[1], 'wb').write(e(320000, 312500000) + e(40960000, 2441406) + e(27000000000000, 37037) + bytes(4))
EOF
}

now() { date +%s.%N; }
# The seconds of the first elapsed line ("0     00     02.03" -> 2.03).
elapsed1() { screen | grep -m1 'Elapsed Time:' | awk '{print $(NF-3) * 3600 + $(NF-2) * 60 + $(NF-1)}'; }

run_low_and_both() {
    local prog=$1 name data
    name=$(basename "$prog")
    data="$E2E_DIR/$name"
    mkdir -p "$data"
    cal "$data/$(echo "$name" | tr a-z A-Z).CAL"
    start_shell 80 25
    keys "TPX_DATA_DIR=$data $prog; echo EXIT=\$?" Enter
    check "$name main screen" wait_for 'Computer Chronograph' 10
    keys Down Down
    check "$name the Up Timer screen" wait_for 'UP TIMER' 5
    check "$name names the serial line" wait_for "Hardware INT Hook is IRQ[34]\." 2
    keys Enter
    check "$name Low synchronises first" wait_for 'Synchronize Real Time Clock' 5
    keys s
    check "$name the event-timer screen" wait_for 'Event Timer 2' 5
    keys Enter Enter
    # The bars come once the run has begun, on the clock's next second.
    check "$name armed" wait_for '1 Start' 5
    local a1 b1 a2 b2
    a1=$(now); keys 1; b1=$(now)
    check "$name timer 1 runs" wait_for 'Elapsed Time: +0 +00 +0[0-9]\.[0-9]{2}' 5
    # The interval being measured, not a wait for the program.
    sleep 2
    a2=$(now); keys 1; b2=$(now)
    check "$name the stop moment" wait_for 'Stop Time: [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{2}' 5
    local shown
    shown=$(elapsed1)
    check "$name elapsed $shown s within 0.1 s of the interval sent ($a1..$b2)" python3 -c "
lo, hi = $a2 - $b1, $b2 - $a1
assert lo - 0.1 <= $shown <= hi + 0.1, ($shown, lo, hi)"
    check "$name the run has ended: Info is active" wait_for 'Info' 2

    keys d
    keys Enter Enter
    check "$name Do Again clears the displays" wait_gone 'Stop Time: [0-9]{2}:' 5
    check "$name Do Again arms a new run" wait_for '1 Start' 5
    keys b
    check "$name B starts both" wait_for 'Elapsed Time: +0 +00 +0[0-9]\.[0-9]{2}' 5
    local starts
    starts=$(screen | grep 'Start Time:' | grep -oE '[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{2}' | sort -u | wc -l)
    check "$name both start times are one" [ "$(screen | grep -c 'Start Time: [0-9]')/$starts" = 2/1 ]
    keys Escape
    check "$name Escape leaves the run" wait_for 'UP TIMER' 5
    keys Escape
    check "$name quits" wait_for 'EXIT=0' 10
}

run_race_and_high() {
    local prog=$1 name data
    name=$(basename "$prog")
    data="$E2E_DIR/$name"
    mkdir -p "$data"
    cal "$data/$(echo "$name" | tr a-z A-Z).CAL"
    start_shell 80 25
    keys "TPX_DATA_DIR=$data $prog; echo EXIT=\$?" Enter
    check "$name main screen" wait_for 'Computer Chronograph' 10
    keys Down Down Right Enter
    check "$name Medium synchronises first" wait_for 'Synchronize Real Time Clock' 5
    keys s
    check "$name asks for the race timer" wait_for 'Use Race Timer\?' 5
    keys y
    check "$name the race screen" wait_for 'Race Timer' 5
    keys -l "Relay"
    keys Enter
    check "$name armed" wait_for 'Do Again' 5
    keys s
    check "$name the race runs" wait_for 'Elapsed Time: +0 +00 +0[0-9]\.[0-9]{4}' 5
    # Finishers about 0.3 s apart: the user's time, not a wait.
    for i in 1 2 3; do
        sleep 0.3
        keys t
    done
    check "$name three finish times" wait_for '3rd: +00:00:[0-9]{2}\.[0-9]{4}' 5
    keys s
    local times
    times=$(screen | grep -E '(1st|2nd|3rd): +00:' | grep -oE '00:00:[0-9]{2}\.[0-9]{4}' | tr -d ':' | tr '\n' ' ')
    check "$name the finish times increase ($times)" python3 -c "
t = [float(x) for x in '$times'.split()]
assert len(t) == 3 and t[0] < t[1] < t[2], t"
    keys Escape
    check "$name back on the Up Timer screen" wait_for 'UP TIMER' 5

    keys Right Enter
    check "$name the High timer" wait_for 'Seconds per Tick' 5
    check "$name the seconds per pass" wait_for '0\.00000000037037' 2
    keys Enter
    check "$name armed" wait_for 'Values Displayed after Timer is Stopped' 5
    keys s
    # Half a second counted: the user's time, not a wait.
    sleep 0.5
    keys s
    check "$name the High results" wait_for 'Do Again' 5
    local ticks seconds
    ticks=$(screen | sed -n '8p' | grep -oE '[0-9][0-9,]*' | tr -d ',')
    seconds=$(screen | sed -n '16p' | grep -oE '[0-9]+\.[0-9]{10}')
    check "$name $ticks ticks give $seconds s" python3 -c "
t = $ticks * 37037 // 10000
assert t > 0 and '%d.%010d' % (t // 10**10, t % 10**10) == '$seconds', (t, '$seconds')"
    keys Escape
    check "$name leaves the High timer" wait_for 'UP TIMER' 5
    keys Escape
    check "$name quits" wait_for 'EXIT=0' 10
}

run_low_and_both "$1"
run_race_and_high "$2"
run_low_and_both "$2"
finish
