#!/usr/bin/env bash
# The way in, in a terminal as it comes: a pane of 80 x 24 is asked to grow
# (tmux does not take the request) and shows the size notice naming the size
# it has and the size it needs; the program starts once the pane is 80 x 25,
# and Esc, q or Ctrl-C at the notice end it with exit code 1 and the
# terminal given back. A C locale gets the ASCII look-alikes on the screen
# and in the title; NO_COLOR the monochrome attributes; a mistyped option is
# refused with a usage line on standard error and exit code 2, nothing drawn.
. "$(dirname "$0")/lib.sh"

first=$1
second=${2:-$1}

prepare() {
    name=$(basename "$1")
    data="$E2E_DIR/$name"
    mkdir -p "$data"
    [ -e "$data/$(echo "$name" | tr a-z A-Z).CAL" ] || calibration_file "$data/$(echo "$name" | tr a-z A-Z).CAL"
}

# sent_in FILE TEXT: true once FILE, the pane's output, holds TEXT.
sent_in() {
    local i
    for i in $(seq 50); do
        grep -qF -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# The notice in 80 x 24, then the main screen when the pane grows.
prog=$first
prepare "$prog"
start_shell 80 24
out="$E2E_DIR/out-grow"
: >"$out"
tm pipe-pane -t t "cat >>'$out'"
keys "clear; TPX_DATA_DIR=$data $prog; echo EXIT=\$?" Enter
check "$name asks the terminal to become 80 x 25" sent_in "$out" $'\e[8;25;80t'
check "$name in 80 x 24 shows the notice naming both sizes" \
    wait_for 'needs a terminal of at least 80 x 25; this one is 80 x 24\.' 10
check "... and how to leave it" wait_for 'press Esc to quit' 2
check "... and has not started behind it" bash -c "! grep -q 'Computer Chronograph' <<<\"\$(tmux -L '$E2E_SOCKET' capture-pane -p -t t)\""
tm resize-window -t t -x 80 -y 25
check "$name starts once the pane is 80 x 25" wait_for 'Computer Chronograph' 10
check "... the notice is gone" wait_gone 'needs a terminal' 5
keys Escape
check "$name then quits as usual" wait_for 'EXIT=0' 10
tm pipe-pane -t t

# Esc, q and Ctrl-C at the notice: exit code 1, the terminal given back.
prog=$second
prepare "$prog"
for key in Escape q C-c; do
    start_shell 80 24
    tty=$(pane_flag pane_tty)
    before=$(stty -g -F "$tty")
    keys "clear; TPX_DATA_DIR=$data $prog; echo EXIT=\$?" Enter
    check "$name shows the notice ($key)" wait_for 'this one is 80 x 24\.' 10
    keys "$key"
    check "$key at the notice ends $name with exit code 1" wait_for 'EXIT=1' 10
    check "... the terminal is given back" bash -c "[ \"\$(tmux -L '$E2E_SOCKET' display-message -p -t t '#{alternate_on} #{mouse_any_flag} #{cursor_flag}')\" = '0 0 1' ] && [ \"\$(stty -g -F '$tty')\" = '$before' ]"
    check "... and no calibration run or file came of it" [ "$(stat -c %s "$data/$(echo "$name" | tr a-z A-Z).CAL")" = 64 ]
done

# A C locale: the look-alikes, on the screen and in the title.
prog=$first
prepare "$prog"
start_shell 80 25
keys "clear; LANG=C LC_ALL=C TPX_DATA_DIR=$data $prog; echo EXIT=\$?" Enter
check "$name under LANG=C draws the frames as look-alikes" wait_for '^\+-+\+ \+=+\+$' 10
check "... the product name too" wait_for '\|  Temporix <> 1[0-9]' 2
check "... and no UTF-8 box drawing" bash -c "! tmux -L '$E2E_SOCKET' capture-pane -p -t t | grep -q '[─═│║]'"
title_ascii() {
    local i
    for i in $(seq 100); do
        pane_flag pane_title | grep -qx 'Temporix <> 1[0-9] - Time' && return 0
        sleep 0.05
    done
    return 1
}
check "... the title is ASCII" title_ascii
keys Escape
check "$name under LANG=C quits" wait_for 'EXIT=0' 10

# NO_COLOR: the monochrome display's attributes, no colour at all.
prog=$second
prepare "$prog"
start_shell 80 25
keys "clear; NO_COLOR=1 TPX_DATA_DIR=$data $prog; echo EXIT=\$?" Enter
check "$name with NO_COLOR=1 starts" wait_for 'Computer Chronograph' 10
mono=$(tm capture-pane -e -p -t t)
check "... in reverse video and bold" bash -c "grep -qF \$'\\e[7m' <<<\"\$1\" && grep -qF \$'\\e[1m' <<<\"\$1\"" _ "$mono"
check "... and without a colour" bash -c "! grep -qP '\\e\\[(?:[0-9]+;)*(?:3[0-8]|4[0-8]|9[0-7]|10[0-7])[;m]' <<<\"\$1\"" _ "$mono"
keys Escape
check "$name with NO_COLOR quits" wait_for 'EXIT=0' 10

# A mistyped option: the usage line on standard error, exit code 2, nothing
# drawn; "--" ends the options.
for prog in "$first" "$second"; do
    prepare "$prog"
    start_shell 80 25
    keys "clear; TPX_DATA_DIR=$data $prog --hlep 2>$E2E_DIR/err; echo EXIT=\$?" Enter
    check "$name --hlep exits with 2" wait_for '^EXIT=2$' 10
    check "... nothing drawn: the exit code is the first line of the pane" [ "$(screen | head -1)" = EXIT=2 ]
    check "... and the full screen was never entered" [ "$(pane_flag alternate_on)" = 0 ]
    check "... the hint on standard error, one line" \
        bash -c "[ \"\$(wc -l <'$E2E_DIR/err')\" = 1 ] && grep -q '^$name: unknown option \"--hlep\" (usage: $name \[/B\] \[/P\]; $name --help)$' '$E2E_DIR/err'"
done
finish
