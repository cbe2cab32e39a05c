#!/usr/bin/env bash
# The lap, split and game timers in a real terminal, in both editions: three
# laps about half a second apart, Stop, File (the lap file grows by one
# 8,327-byte record) and Report into a printer file, whose three lap times
# add up to the elapsed time on screen; a Medium lap run given 100 laps in
# one write, all of them filed; after it a game started in the 4th quarter
# with the warning, its clock with two decimals, left with Esc; a split run
# S C S, 300 C, H filed (8,937 bytes), its CSV with the segment's 301 items
# in total_count, and printed with F8 on the Game/Split item, which deletes
# the file. Each run's Start is pressed once, when it looks usable.
. "$(dirname "$0")/lib.sh"

# down_to TITLE: Down until the screen with TITLE stands; a screen discards
# keys typed ahead of it, so one key at a time.
down_to() {
    for _ in 1 2 3 4 5 6 7 8; do
        wait_for "$1" 1 && return 0
        keys Down
    done
    wait_for "$1" 1
}

# top_item TEXT: true once the top menu shows TEXT as its current item (on
# the white bar; the words stay the same).
top_item() {
    local i
    for i in $(seq 1 100); do
        tm capture-pane -p -e -t "$E2E_TARGET" -S 1 -E 1 | grep -q -F -- $'\e[48;5;231m    '"$1" && return 0
        sleep 0.05
    done
    return 1
}

# hh:mm:ss.ff (any separators) as hundredths.
hundredths() { echo "$1" | awk -F'[^0-9]+' '{ print ((($1 * 60) + $2) * 60 + $3) * 100 + $4 }'; }

for prog in "$@"; do
    name=$(basename "$prog")
    stem=$(echo "$name" | tr a-z A-Z)
    data="$E2E_DIR/data-$name"
    printer="$E2E_DIR/printer-$name.txt"
    mkdir -p "$data"
    calibration_file "$data/$stem.CAL"

    start_shell 80 25
    keys "TPX_DATA_DIR=$data TPX_PRINTER=$printer $prog; echo EXIT=\$?" Enter
    check "$name main screen" wait_for 'Computer Chronograph' 10

    # ---- lap timer ----
    check "$name the Lap Timer screen" down_to 'LAP TIMER'
    keys Enter
    check "$name the synchronisation" wait_for 'Synchronize Real Time Clock' 5
    keys s
    check "$name the event name" wait_for 'Escape to Quit Data Entry' 5
    keys M i l e Enter
    check "$name the lap screen" wait_for 'Lap Information' 5
    check "$name the run's bars: the name is taken" wait_for 'Start +▄ +Lap +▄ +Stop' 5
    # Start looks usable once the run has begun at the clock's next second,
    # and then takes its key.
    check "$name Start usable" bar_usable S tart
    keys s
    check "$name the start time" wait_for 'Start Time: [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{2}' 5
    # Laps about half a second apart: the user's time, not a wait.
    for _ in 1 2 3; do sleep 0.5; keys l; done
    check "$name three laps on the list" wait_for ' {4}3 {7}0 {5}00 {5}0[0-9]\.[0-9]{2}' 5
    keys s
    check "$name the run stopped" wait_for 'Report' 5
    elapsed=$(screen | sed -n -E 's/.*Elapsed Time: +0 +([0-9]{2}) +([0-9]{2}\.[0-9]{2}).*/00:\1:\2/p')
    keys f
    size=$(size_when "$data/$stem.LAP" 8327)
    check "$name File appends one lap record" [ "$size" = 8327 ]
    keys r
    # The printer file is written as the report goes; it ends with a form feed.
    for _ in $(seq 1 100); do
        if [ -s "$printer" ] && tr -d -c '\014' <"$printer" | grep -q .; then break; fi
        sleep 0.05
    done
    laps=$(grep -E '^ {8} +[0-9]+ +[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{2}' "$printer" |
        sed -E 's/^ +[0-9]+ +([0-9:.]+).*/\1/')
    check "$name the report lists three laps" [ "$(echo "$laps" | grep -c .)" = 3 ]
    sum=0
    for lap in $laps; do sum=$((sum + $(hundredths "$lap"))); done
    total=$(hundredths "$elapsed")
    echo "     $name: laps add up to $sum hundredths, elapsed $total (cut to hundredths each)"
    # Each lap time and the elapsed time are cut, not rounded, to hundredths.
    check "$name the laps add up to the elapsed time" awk -v d=$((total - sum)) 'BEGIN { exit !(d >= 0 && d <= 2) }'
    keys Escape
    check "$name back on the lap introduction" wait_for 'LAP TIMER' 5

    # ---- a Medium lap run: 100 laps in one write ----
    keys Right Enter
    check "$name the Medium synchronisation" wait_for 'Synchronize Real Time Clock' 5
    keys s
    check "$name the Medium event name" wait_for 'Escape to Quit Data Entry' 5
    keys Enter
    check "$name the Medium run's Start usable" bar_usable S tart
    keys s
    check "$name the Medium start time" wait_for 'Start Time: [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{4}' 5
    keys -l "$(printf 'l%.0s' $(seq 100))"
    check "$name the 100th lap on the list" wait_for '  100 {7}0 {5}00 {4}[0-9]{2}\.[0-9]{4}' 5
    keys s
    check "$name the Medium run stopped" wait_for 'Report' 5
    keys f
    size=$(size_when "$data/$stem.LAP" 16654)
    check "$name File appends the Medium record" [ "$size" = 16654 ]
    check "$name with all 100 laps" [ "$(od -An -tu4 -j 8335 -N 4 "$data/$stem.LAP" | tr -d ' ')" = 101 ]
    keys Escape
    check "$name back on the lap introduction again" wait_for 'LAP TIMER' 5

    # ---- game timer, after the Medium run ----
    check "$name the Game/Split screen" down_to 'GAME TIMER'
    check "$name Game is the current item" top_item Game
    keys Enter
    check "$name the game synchronisation" wait_for 'Synchronize Real Time Clock' 5
    keys s
    check "$name the two-minute question" wait_for 'Use Two Minute Warning' 5
    keys y
    check "$name the game name" wait_for 'Escape to Quit Data Entry' 5
    keys Enter
    check "$name the starting quarter" wait_for 'Select Starting Quarter' 5
    keys Left Enter
    check "$name the game waits for S" wait_for 'Restart' 5
    # Two decimals, whatever the run before left.
    check "$name the game clock shows 15 00.00" wait_for ' 15 {5}00\.00 ' 5
    check "$name and no more decimals" bash -c "! tmux -L '$E2E_SOCKET' capture-pane -p -t '$E2E_TARGET' | grep -q -E '15 {5}00\.00[0-9]'"
    check "$name the game's Start usable" bar_usable S tart
    keys s
    check "$name the 4th quarter's clock counts down" wait_for '14 {5}[0-5][0-9]\.[0-9]{2} ' 5
    keys Escape
    check "$name Esc returns to the introduction" wait_for 'GAME TIMER' 5

    # ---- split timer ----
    check "$name the Game/Split screen" down_to 'SPLIT TIMER'
    keys Right
    check "$name Split is the current item" top_item Split
    keys Enter
    check "$name the split synchronisation" wait_for 'Synchronize Real Time Clock' 5
    keys s
    check "$name the split header" wait_for 'Escape to Quit Data Entry' 5
    keys T V Escape
    check "$name the split screen" wait_for 'Switches Left: +1,024' 5
    check "$name the split run's bars: the header is taken" wait_for 'Start +▄ +Switch +▄ +Halt' 5
    check "$name the split's Start usable" bar_usable S tart
    keys s
    check "$name the split started" wait_for 'Start Time: [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{2}' 5
    # C (event 1 counts nothing) and S a fifth of a second apart: the
    # user's time, not a wait. Event 2 counts its first item at the switch,
    # then 300 C in three bursts of 100: a segment of 301 items, more than
    # its byte in the record holds. Then H.
    for k in c s; do sleep 0.2; keys $k; done
    check "$name event 2 counts its first item" wait_for 'Cnt: +1 ' 5
    for n in 101 201 301; do
        keys $(printf 'c %.0s' $(seq 1 100))
        check "$name $n items counted" wait_for "Cnt: +$n " 10
    done
    keys h
    check "$name the split run halted" wait_for 'Switches Left: +1,022' 5
    check "$name the split's total time" wait_for 'Total Time: 00:00:[0-9]{2}\.[0-9]{2}' 5
    : >"$printer"
    keys f
    size=$(size_when "$data/$stem.SWH" 8937)
    check "$name File appends one split record" [ "$size" = 8937 ]
    # The CSV of the file: the segment's byte keeps 255, total_count the 301.
    "$prog" --export "$data/$stem.SWH" >"$E2E_DIR/split-$name.csv"
    check "$name the CSV's columns end in count and total_count" \
        bash -c "head -n 1 '$E2E_DIR/split-$name.csv' | grep -q ',count,total_count\$'"
    check "$name the CSV's event 2 segment: 255 in its byte, the total 301" \
        bash -c "sed -n 3p '$E2E_DIR/split-$name.csv' | grep -q -E ',2,2,[0-9:.]+,[0-9.]+,255,301\$'"
    check "$name the CSV's event 1 segments carry the total too" \
        bash -c "sed -n 2p '$E2E_DIR/split-$name.csv' | grep -q -E ',1,1,[0-9:.]+,[0-9.]+,,301\$'"
    keys Escape
    check "$name back on the Game/Split introduction" wait_for 'SPLIT TIMER' 5
    keys F8
    for _ in $(seq 1 100); do
        if grep -q 'Total Count Equals:' "$printer" 2>/dev/null && [ ! -e "$data/$stem.SWH" ]; then break; fi
        sleep 0.05
    done
    check "$name F8 printed the split file" grep -q 'SWITCH TIMER' "$printer"
    check "$name with its count" grep -q -E 'Total Count Equals: +301' "$printer"
    check "$name and deleted it" [ ! -e "$data/$stem.SWH" ]

    keys Escape
    check "$name the program ends normally" wait_for 'EXIT=0' 10
done
finish
