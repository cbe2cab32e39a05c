#!/usr/bin/env bash
# A 3-second down timer at Low in a real terminal, in both editions: the
# remaining time falls, "00.00" comes 3 s after the start key (as measured
# here around the key), and the chime reaches the terminal as its bell
# (TPX_SOUND=bell; tmux keeps the bell byte out of its pane capture, so the
# pane's output is piped to a file).
. "$(dirname "$0")/lib.sh"

now() { date +%s.%N; }

for prog in "$@"; do
    name=$(basename "$prog")
    stem=$(echo "$name" | tr a-z A-Z)
    data="$E2E_DIR/data-$name"
    mkdir -p "$data"
    calibration_file "$data/$stem.CAL"

    start_shell 80 25
    keys "TPX_DATA_DIR=$data TPX_SOUND=bell $prog; echo EXIT=\$?" Enter
    check "$name main screen" wait_for 'Computer Chronograph' 10
    keys Down Down Down
    check "$name the Down Timer screen" wait_for 'DOWN TIMER' 5
    to_down_setting E g g s
    keys Right Right Up Up Up
    check "$name three seconds set" wait_for '00:00:03' 5
    keys Enter
    check "$name the run screen" wait_for 'Count Down Time: +0 +00 +03\.00' 5
    bells="$E2E_DIR/bells-$name"
    : >"$bells"
    tm pipe-pane -t t -o "cat >>'$bells'"
    # The run begins at the clock's next second; its start bars become usable
    # then.
    check "$name 1 Start usable" bar_usable 1 Start
    t0=$(now)
    keys 1
    check "$name the start time" wait_for 'Start Time: [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{2}' 5
    check "$name the remaining time falls" wait_for 'Time Remaining: +0 +00 +0[12]\.[0-9]{2}' 5
    t1=
    for _ in $(seq 1 400); do
        if screen | grep -q -E 'Time Remaining: +0 +00 +00\.00'; then t1=$(now); break; fi
        sleep 0.01
    done
    check "$name zero is shown" [ -n "$t1" ]
    if [ -n "$t1" ]; then
        took=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
        echo "     $name: 00.00 after $took s"
        check "$name zero within 0.2 s of 3 s" awk -v d="$took" 'BEGIN { exit !(d > 2.8 && d < 3.2) }'
    fi
    found=0
    for _ in $(seq 1 60); do
        if [ "$(tr -d -c '\007' <"$bells" | wc -c)" -ge 1 ]; then found=1; break; fi
        sleep 0.05
    done
    check "$name the chime rang the terminal bell" [ $found = 1 ]
    tm pipe-pane -t t
    # The mouse pointer comes back when the run has ended (after the chime).
    check "$name the run ended" wait_for '♦' 3
    keys Escape
    check "$name back on the introduction" wait_for 'DOWN TIMER' 5
    keys Escape
    check "$name the program ends normally" wait_for 'EXIT=0' 10
done
finish
