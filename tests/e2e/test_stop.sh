#!/usr/bin/env bash
# Stops from outside during a down-timer run, in a real shell with job
# control: SIGTSTP gives the terminal back as at the end (main screen, mouse
# reporting off, cursor, the user's title) before the job stops; fg takes it
# again with the whole picture at the terminal's new size and the timer's
# figure right for the time stopped; a plain SIGSTOP ends in a full redraw
# too; bg runs on without touching the terminal (tostop is set, so a write
# from the background would stop the job); a SIGCONT while running and
# Ctrl-Z, a key of the program, change nothing.
. "$(dirname "$0")/lib.sh"

now() { date +%s.%N; }
title() { pane_flag pane_title; }
program_pid() { pgrep -P "$(pane_flag pane_pid)" | head -n 1; }
state() { sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1; }
stopped() { [ "$(state "$1")" = T ]; }
running() { case $(state "$1") in R | S | D) return 0 ;; esac; return 1; }
ended() { [ ! -e "/proc/$1" ] || [ "$(state "$1")" = Z ]; }
full_screen() { [ "$(pane_flag alternate_on)" = 1 ] && [ "$(pane_flag mouse_any_flag)" = 1 ]; }
given_back() {
    [ "$(pane_flag alternate_on)" = 0 ] && [ "$(pane_flag mouse_any_flag)" = 0 ] &&
        [ "$(pane_flag cursor_flag)" = 1 ] && [ "$(title)" = "my title" ]
}
# wait_until SECONDS COMMAND...: true once the command is.
wait_until() {
    local limit=$1 i=0
    shift
    while [ $i -lt $((limit * 20)) ]; do
        "$@" && return 0
        sleep 0.05
        i=$((i + 1))
    done
    return 1
}
# top_left WxH: the pane has that size and the picture fills its top left
# 80 x 25 cells.
top_left() {
    [ "$(pane_flag pane_width)x$(pane_flag pane_height)" = "$1" ] &&
        screen | sed -n 1p | grep -q '^┌.*╗ *$' && screen | sed -n 25p | grep -q '^└.*╝ *$'
}
# The remaining seconds as shown, and the host's clock right after the look.
remaining() { screen | grep -o -E 'Time Remaining: +0 +00 +[0-9]{2}\.[0-9]{2}' | head -n 1 | grep -o -E '[0-9]{2}\.[0-9]{2}$'; }
# counted_right R1 T1 R2 T2: the figure fell by the host's time between the
# two looks (a stop that lost its ticks would be off by the whole stop).
counted_right() {
    awk -v r1="$1" -v t1="$2" -v r2="$3" -v t2="$4" 'BEGIN { d = (r1 - r2) - (t2 - t1); if (d < 0) d = -d; exit !(d < 0.6) }'
}

for prog in "$@"; do
    name=$(basename "$prog")
    stem=$(echo "$name" | tr a-z A-Z)
    data="$E2E_DIR/data-$name"
    live="$E2E_DIR/live-$name.txt"
    mkdir -p "$data"
    calibration_file "$data/$stem.CAL"

    start_shell 80 25
    keys "printf '\\033]2;my title\\007'; stty tostop; clear" Enter
    check "$name the user's title" wait_until 5 eval '[ "$(title)" = "my title" ]'
    # The program alone on its command line: a stopped job is all of it.
    keys "TPX_DATA_DIR=$data TPX_LIVE_FILE=$live TPX_SOUND=bell $prog" Enter
    check "$name main screen" wait_for 'Computer Chronograph' 10
    pid=$(program_pid)
    check "$name the program's process" [ -n "$pid" ]

    # Ctrl-Z is a key, and a SIGCONT while running changes nothing.
    keys C-z Down
    check "$name Ctrl-Z does not stop it" wait_for '► Calibrate  ◄' 5
    kill -CONT "$pid"
    check "$name a stray SIGCONT: still running" running "$pid"
    check "$name ... in full screen" wait_until 5 full_screen
    keys Down
    check "$name ... and keys work" wait_for 'UP TIMER' 5
    keys Down
    check "$name the Down Timer screen" wait_for 'DOWN TIMER' 5
    to_down_setting
    keys Right Right
    step 15 Up
    check "$name fifteen seconds set" wait_for '00:00:15' 5
    keys Enter
    check "$name the run screen" wait_for 'Count Down Time: +0 +00 +15\.00' 5
    # The run takes its start key from the clock's next second on: 1 until
    # the timer shows its start (a started timer ignores a further 1).
    for _ in $(seq 1 10); do
        keys 1
        wait_for 'Start Time: [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{2}' 1 && break
    done
    check "$name the timer counts" wait_for 'Time Remaining: +0 +00 +1[0-4]\.[0-9]{2}' 5

    # ---- SIGTSTP: the terminal back, then the stop; fg at a new size ----
    r1=$(remaining)
    t1=$(now)
    kill -TSTP "$pid"
    check "$name SIGTSTP stops it" wait_until 5 stopped "$pid"
    check "$name ... the terminal given back" wait_until 5 given_back
    check "$name ... and the shell says so" wait_for 'Stopped' 5
    check "$name ... the picture is not drawn over the shell" wait_gone 'Time Remaining' 2
    # Three seconds stopped, which the timer counts as any other.
    sleep 3
    tm resize-window -t "$E2E_TARGET" -x 100 -y 30
    keys "clear; fg" Enter
    check "$name fg takes the terminal again" wait_until 5 full_screen
    check "$name ... the whole picture" wait_for 'Count Down Time: +0 +00 +15\.00' 5
    check "$name ... at the new size" wait_until 5 top_left 100x30
    check "$name ... the title taken again" wait_until 5 eval '[ "$(title)" != "my title" ]'
    r2=$(remaining)
    t2=$(now)
    echo "     $name: $r1 before the stop, $r2 after $(awk -v a="$t1" -v b="$t2" 'BEGIN { printf "%.2f", b - a }') s"
    check "$name ... the timer counted the stop" counted_right "$r1" "$t1" "$r2" "$t2"

    # ---- SIGSTOP, which no program sees: fg still redraws it all, at a
    # size too small and then large enough again ----
    kill -STOP "$pid"
    check "$name SIGSTOP stops it" wait_until 5 stopped "$pid"
    check "$name ... the shell takes over" wait_for 'Stopped' 5
    tm resize-window -t "$E2E_TARGET" -x 70 -y 20
    keys fg Enter
    check "$name fg after SIGSTOP: running" wait_until 5 running "$pid"
    check "$name ... the notice of a small terminal" wait_for 'needs a terminal of at least 80 x 25' 5
    check "$name ... in full screen" full_screen
    tm resize-window -t "$E2E_TARGET" -x 80 -y 25
    check "$name ... the shell's lines drawn over" wait_gone 'Stopped' 5
    check "$name ... the whole picture" wait_for 'Count Down Time: +0 +00 +15\.00' 5
    check "$name ... at 80 x 25" wait_until 5 top_left 80x25

    # ---- bg: running on, the terminal left alone ----
    kill -TSTP "$pid"
    check "$name stopped a second time" wait_until 5 stopped "$pid"
    # The shell's screen cleared first: after the stop without a word and the
    # resizes above, tmux's normal screen can still hold rows of the picture
    # that the shell's own lines scrolled up in the alternate screen (no byte
    # of the program reaches the normal screen there), and what is checked
    # below is that nothing is drawn while the program runs in the background.
    keys "clear; bg" Enter
    check "$name bg: running again" wait_until 5 running "$pid"
    keys 'echo typed-$((1 + 1))' Enter
    check "$name ... the shell reads the keys" wait_for '^typed-2' 5
    # The run reaches zero in the background, its chime and figures with it.
    check "$name ... the timer reaches zero meanwhile" wait_until 20 grep -q -E ' 0:00:00\.00$' "$live"
    check "$name ... still running (nothing written)" running "$pid"
    check "$name ... the terminal still the shell's" given_back
    check "$name ... no picture" wait_gone 'Time Remaining' 1
    keys "clear; fg" Enter
    check "$name fg after bg takes the terminal again" wait_until 5 full_screen
    check "$name ... the run has ended" wait_for 'Time Remaining: +0 +00 +00\.00' 5
    # The pointer comes back once the after-run choice is open.
    check "$name ... its choice open" wait_for '♦' 5
    keys Escape
    check "$name back on the introduction" wait_for 'DOWN TIMER' 5
    keys Escape
    check "$name ends" wait_until 10 ended "$pid"
    keys 'echo END=$?' Enter
    check "$name ... normally" wait_for '^END=0' 5
    check "$name ... the terminal given back at the end" given_back
done
finish
