#!/usr/bin/env bash
# Both programs in tmux: first start, the PS/2 question, the main screen,
# keys and mouse, F9, Esc with exit code 0 and the terminal restored, and the
# size notice in a narrower terminal.
. "$(dirname "$0")/lib.sh"

for prog in "$@"; do
    name=$(basename "$prog")
    stem=$(echo "$name" | tr a-z A-Z)
    data="$E2E_DIR/$name"
    mkdir -p "$data"

    start_shell 80 25
    keys "TPX_DATA_DIR=$data $prog; echo EXIT=\$?" Enter
    check "$name asks the PS/2 question on a first start" wait_for 'Is this an IBM PS/2' 10
    keys n
    check "$name shows the main screen" wait_for 'Computer Chronograph' 10
    check "$name answered No: the answer word is 0" \
        bash -c "[ \"\$(od -An -tx1 -j60 -N2 '$data/$stem.CAL' | tr -d ' ')\" = 0000 ]"
    check "$name clock line" wait_for '(MONDAY|TUESDAY|WEDNESDAY|THURSDAY|FRIDAY|SATURDAY|SUNDAY) [0-9]{2} [A-Z]{3} [0-9]{4}' 5
    keys Down
    check "$name Down selects Calibrate" wait_for '► Calibrate  ◄' 5
    keys Up
    check "$name Up selects Time" wait_for '►    Time    ◄' 5
    mouse_x10 0 8 18
    mouse_x10 3 8 18
    check "$name a click selects About" wait_for '►    .bout   ◄' 5  # the pointer stands on the A
    keys F9
    check "$name F9 on About asks again" wait_for 'Is this an IBM PS/2' 5
    keys q
    check "$name the question goes" wait_gone 'Is this an IBM PS/2' 5
    keys Escape
    check "$name Esc quits with exit code 0" wait_for 'EXIT=0' 10
    check "$name terminal back on the main screen" [ "$(pane_flag alternate_on)" = 0 ]
    check "$name mouse reporting off" [ "$(pane_flag mouse_any_flag)" = 0 ]
    check "$name cursor visible" [ "$(pane_flag cursor_flag)" = 1 ]

    # SIGTERM ends the program through its shutdown, as the process the
    # signal ended, and gives the terminal back.
    start_shell 80 25
    keys "TPX_DATA_DIR=$data $prog; echo EXIT=\$?" Enter
    check "$name main screen again" wait_for 'Computer Chronograph' 10
    shell_pid=$(pane_flag pane_pid)
    kill -TERM "$(pgrep -P "$shell_pid" | head -1)"
    check "$name SIGTERM ends it with 143" wait_for 'EXIT=143' 10
    check "$name terminal back after SIGTERM" [ "$(pane_flag alternate_on)" = 0 ]

    # 79 columns: the host's size notice (see test_start.sh), never the
    # emulated PC's mode message, whose display is always 80 x 25.
    start_shell 79 25
    keys "TPX_DATA_DIR=$data $prog; echo EXIT=\$?" Enter
    check "$name in 79 columns shows the size notice" wait_for 'this one is 79 x 25\.' 10
    keys q
    check "$name in 79 columns: q there exits with 1" wait_for 'EXIT=1' 10
done
finish
