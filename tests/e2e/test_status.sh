#!/usr/bin/env bash
# Beyond the screen, in a real terminal: the running time of a Low up timer
# in the pane title (tmux's #{pane_title}) and the user's title back after
# SIGTERM, the live file following the run, TPX_TITLE=off, the title's
# look-alikes in a terminal without UTF-8, and a 2-second
# down timer whose TPX_ON_ALARM command writes a marker file within a second
# of its zero.
. "$(dirname "$0")/lib.sh"

now() { date +%s.%N; }
title() { pane_flag pane_title; }
# The menu one item at a time: a timer screen discards keys typed ahead.
to_up_timer() {
    keys Down
    check "$name the Calibrate summary" wait_for 'LOW: ' 5
    keys Down
    check "$name the Up Timer screen" wait_for 'UP TIMER' 5
}
wait_title() {
    local pattern=$1 i
    for i in $(seq 1 200); do
        title | grep -q -E -- "$pattern" && return 0
        sleep 0.05
    done
    return 1
}

# A locale whose character set is not UTF-8, in the test's own directory.
mkdir -p "$E2E_DIR/locale"
check "an ISO-8859-1 locale for the test" \
    localedef -i en_US -f ISO-8859-1 "$E2E_DIR/locale/en_US.ISO-8859-1"

for prog in "$@"; do
    name=$(basename "$prog")
    stem=$(echo "$name" | tr a-z A-Z)
    edition=${name#tpx}
    data="$E2E_DIR/data-$name"
    mkdir -p "$data"
    calibration_file "$data/$stem.CAL"
    live="$E2E_DIR/live-$name.txt"

    # ---- the title and the live file during a Low up timer run ----
    start_shell 80 25
    keys "printf '\\033]2;my title\\007'; clear" Enter
    check "$name the user's title" wait_title '^my title$'
    keys "TPX_DATA_DIR=$data TPX_LIVE_FILE=$live $prog; echo EXIT=\$?" Enter
    check "$name main screen" wait_for 'Computer Chronograph' 10
    check "$name the title names the product and the screen" wait_title "^Temporix ◄► $edition – Time\$"
    to_up_timer
    check "$name the title follows the screen" wait_title "– Up Timer\$"
    keys Enter
    check "$name the synchronisation" wait_for 'Synchronize Real Time Clock' 5
    keys s
    check "$name the event name" wait_for 'Escape to Quit Data Entry' 5
    keys L a p s Enter Enter
    # The run starts at the clock's next second, with its start bars.
    check "$name the run is armed" wait_for '1 Start' 5
    keys 1
    check "$name the elapsed time in the title" wait_title "^0:00:0[2-4] – Temporix ◄► $edition\$"
    check "$name the live file follows the run" \
        bash -c "for i in \$(seq 1 100); do grep -q -E '^Laps: 0:00:0[2-5]\.[0-9]{2}\$' '$live' 2>/dev/null && exit 0; sleep 0.05; done; exit 1"
    keys 1
    check "$name the title after the stop" wait_title "– Up Timer\$"
    # The stop's figure as the screen shows it reaches the file within a second.
    check "$name the stopped time on screen" wait_for 'Stop Time: [0-9]{2}' 5
    shown=$(screen | grep -o -E 'Elapsed Time: +0 +00 +[0-9]{2}\.[0-9]{2}' | head -n 1 | grep -o -E '[0-9]{2}\.[0-9]{2}$')
    final="Laps: 0:00:$shown"
    check "$name the live file holds the final figure ($final)" \
        bash -c "for i in \$(seq 1 60); do [ \"\$(cat '$live')\" = '$final' ] && exit 0; sleep 0.05; done; exit 1"
    kill -TERM "$(pgrep -P "$(pane_flag pane_pid)" | head -n 1)"
    check "$name SIGTERM ends it" wait_for 'EXIT=143' 10
    check "$name the user's title is back" wait_title '^my title$'
    check "$name the live file keeps the final figure" [ "$(cat "$live")" = "$final" ]

    # ---- SIGTERM in the middle of a run: the host gives the title back ----
    # What the program writes, to see the title's sequences themselves.
    out="$E2E_DIR/out-$name"
    tm pipe-pane -t "$E2E_TARGET" -o "cat >'$out'"
    keys "clear; TPX_DATA_DIR=$data $prog; echo EXIT=\$?" Enter
    check "$name main screen again" wait_for 'Computer Chronograph' 10
    to_up_timer
    keys Enter
    check "$name the synchronisation again" wait_for 'Synchronize Real Time Clock' 5
    keys s
    check "$name the event name again" wait_for 'Escape to Quit Data Entry' 5
    keys Enter Enter
    check "$name the run is armed again" wait_for '1 Start' 5
    keys 1
    check "$name running in the title" wait_title "^0:00:0[1-4] – Temporix"
    kill -TERM "$(pgrep -P "$(pane_flag pane_pid)" | head -n 1)"
    check "$name SIGTERM during the run ends it" wait_for 'EXIT=143' 10
    check "$name the user's title is back after the run's SIGTERM" wait_title '^my title$'
    tm pipe-pane -t "$E2E_TARGET"
    # Pushed at the start; at the end emptied (for a terminal without a
    # title stack) and then popped, after the last figure.
    written=$(cat -v "$out")
    in_order=no
    [[ "$written" == *'^[[22;0t'*'^[]0;0:00:0'*'^[]0;^[\^[[23;0t'* ]] && in_order=yes
    check "$name the title pushed, set, emptied and popped" [ $in_order = yes ]
    after_pop=${written##*'^[[23;0t'}
    check "$name no title after the pop" [ "${after_pop/'^[]0;'/}" = "$after_pop" ]

    # ---- TPX_TITLE=off leaves the title alone ----
    keys "clear; TPX_TITLE=off TPX_DATA_DIR=$data $prog; echo EXIT=\$?" Enter
    check "$name main screen without titles" wait_for 'Computer Chronograph' 10
    check "$name TPX_TITLE=off keeps the title" [ "$(title)" = "my title" ]
    keys Escape
    check "$name ends normally" wait_for 'EXIT=0' 10

    # ---- a terminal without UTF-8 (an ISO-8859-1 locale of the test's
    # own): the title in the look-alikes its screen shows ----
    keys "clear; LOCPATH=$E2E_DIR/locale LANG=en_US.ISO-8859-1 TPX_DATA_DIR=$data $prog; echo EXIT=\$?" Enter
    check "$name main screen without UTF-8" wait_for 'Computer Chronograph' 10
    check "$name the title in look-alikes" wait_title "^Temporix <> $edition - Time\$"
    keys Escape
    check "$name ends normally without UTF-8" wait_for 'EXIT=0' 10

    # ---- the alarm command at a down timer's zero ----
    marker="$E2E_DIR/marker-$name"
    keys "clear; TPX_DATA_DIR=$data TPX_SOUND=bell TPX_ON_ALARM='printf \"%s %s\" \"\$TPX_ALARM\" \"\$TPX_EVENT\" >$marker' $prog; echo EXIT=\$?" Enter
    check "$name main screen for the down timer" wait_for 'Computer Chronograph' 10
    to_up_timer
    keys Down
    check "$name the Down Timer screen" wait_for 'DOWN TIMER' 5
    to_down_setting E g g '$' '(' x ')'
    keys Right Right Up Up
    check "$name two seconds set" wait_for '00:00:02' 5
    keys Enter
    check "$name the run screen" wait_for 'Count Down Time: +0 +00 +02\.00' 5
    # The run starts at the clock's next second: 1 until the start moment
    # shows (a 1 while it runs changes nothing).
    for i in $(seq 1 100); do
        [ $((i % 4)) = 1 ] && keys 1
        screen | grep -q -E 'Start Date: [0-9]{2} [A-Z]{3}' && break
        sleep 0.05
    done
    t0=
    for _ in $(seq 1 400); do
        if screen | grep -q -E 'Time Remaining: +0 +00 +00\.00'; then t0=$(now); break; fi
        sleep 0.01
    done
    check "$name zero is shown" [ -n "$t0" ]
    t1=
    for _ in $(seq 1 200); do
        if [ -s "$marker" ]; then t1=$(now); break; fi
        sleep 0.01
    done
    check "$name the alarm command ran" [ -n "$t1" ]
    if [ -n "$t0" ] && [ -n "$t1" ]; then
        took=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
        echo "     $name: marker $took s after the zero was seen"
        check "$name the marker within a second of zero" awk -v d="$took" 'BEGIN { exit !(d < 1.0) }'
    fi
    check "$name the command heard the event" [ "$(cat "$marker")" = 'zero Egg$(x)' ]
    check "$name nothing of it on the screen" wait_for 'Time Remaining' 1
    check "$name the run ended" wait_for '♦' 10
    keys Escape
    check "$name back on the introduction" wait_for 'DOWN TIMER' 5
    keys Escape
    check "$name ends normally after the alarm" wait_for 'EXIT=0' 10
done
finish
