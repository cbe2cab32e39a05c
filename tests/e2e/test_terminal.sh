#!/usr/bin/env bash
# The terminal layer of both programs: -h is --help; a terminal that cannot
# address its cursor is refused before anything of it changes; F10's two
# cursor shapes reach the terminal as two cursor styles, also where its
# description has no Ss, and the end gives back the terminal's own style.
. "$(dirname "$0")/lib.sh"

# A description without cursor addressing, in a terminal database of our own.
mkdir -p "$E2E_DIR/terminfo"
printf 'nocup|a terminal without cursor addressing,\n\tam, cols#80, lines#25,\n\tbel=^G, clear=\\E[H\\E[J, cr=\\r, ind=\\n,\n' \
    >"$E2E_DIR/nocup.src"
tic -o "$E2E_DIR/terminfo" "$E2E_DIR/nocup.src"

# on_dates: the Dates screen, with no Life box over it.
on_dates() {
    local i s
    for i in $(seq 1 100); do
        s=$(screen)
        grep -q 'Current Date:' <<<"$s" && ! grep -q 'Name:' <<<"$s" && return 0
        sleep 0.05
    done
    return 1
}
# cursor_shown: the program has put the cursor on (its field's shape goes
# out before it).
cursor_shown() {
    local i
    for i in $(seq 1 100); do
        [ "$(pane_flag cursor_flag)" = 1 ] && return 0
        sleep 0.05
    done
    return 1
}

# sent_in FILE TEXT...: true once FILE, the pane's output, holds the texts
# in this order.
sent_in() {
    local file=$1 i rest text
    shift
    for i in $(seq 50); do
        rest=$(cat "$file")
        for text in "$@"; do
            [[ "$rest" == *"$text"* ]] || break
            rest=${rest#*"$text"}
            text=
        done
        [ -z "$text" ] && return 0
        sleep 0.1
    done
    return 1
}

for prog in "$@"; do
    name=$(basename "$prog")
    data="$E2E_DIR/$name"
    mkdir -p "$data"
    head -c 64 /dev/zero >"$data/$(echo "$name" | tr a-z A-Z).CAL"

    check "$name -h prints the usage and exits 0" bash -c "'$prog' -h | grep -q '^Usage: $name '"
    check "$name -h is --help" bash -c "diff <('$prog' -h) <('$prog' --help) >/dev/null"

    for term in dumb nocup; do
        start_shell 80 25
        keys "stty -g >$E2E_DIR/before; TERMINFO=$E2E_DIR/terminfo TERM=$term TPX_DATA_DIR=$data $prog; echo EXIT=\$?; stty -g >$E2E_DIR/after" Enter
        check "$name with TERM=$term names what is missing" wait_for "^$name: the terminal \(TERM=$term\) has no cursor addressing \(cup\)$" 10
        check "$name with TERM=$term exits with 1" wait_for 'EXIT=1' 5
        wait_for '^\$ $' 5
        check "$name with TERM=$term leaves the terminal settings as they were" cmp -s "$E2E_DIR/before" "$E2E_DIR/after"
        check "$name with TERM=$term does not leave the normal screen" [ "$(pane_flag alternate_on)" = 0 ]
    done

    # tmux-256color has Ss; screen-256color has none, but tmux takes the
    # sequence (the pane's shell was started without tmux's TMUX variable).
    for term in tmux-256color screen-256color; do
        start_shell 80 25
        out="$E2E_DIR/out-$term"
        : >"$out"
        keys "TMUX=$E2E_SOCKET TERM=$term TPX_DATA_DIR=$data $prog; echo EXIT=\$?" Enter
        check "$name ($term) main screen" wait_for 'Computer Chronograph' 10
        keys Up Up Up
        check "$name ($term) the Dates screen" wait_for 'Current Date:' 5
        keys l
        check "$name ($term) the Life name field" wait_for 'Name' 5
        # The field's own cursor set up before the output is watched.
        check "$name ($term) its cursor is on" cursor_shown
        tm pipe-pane -t t "cat >>'$out'"
        keys F10
        check "$name ($term) F10: the full-size cursor is a block" sent_in "$out" $'\e[1 q'
        keys F10
        check "$name ($term) F10 again: the normal cursor is an underline" sent_in "$out" $'\e[1 q' $'\e[3 q'
        keys Escape Escape
        check "$name ($term) back on the Dates screen" on_dates
        keys Escape
        check "$name ($term) Esc quits" wait_for 'EXIT=0' 10
        tm pipe-pane -t t
        check "$name ($term) the end gives back the terminal's own cursor style" sent_in "$out" $'\e[3 q' $'\e[0 q'
        check "$name ($term) and does not force a steady block" bash -c "! grep -qF \$'\\e[2 q' '$out'"
    done
done
finish
