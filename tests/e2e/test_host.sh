#!/usr/bin/env bash
# What happens around the program. Every signal that ends it gives the
# terminal back (main screen, mouse reporting off, cursor shown, the tty's own
# settings) and ends with the signal's usual status, 128 + its number; on the
# main menu and during a run, whose loops do not idle. A file-size limit does
# not end it: the write fails and the report says so. A host setting that
# cannot work is named on one line before the screen starts, exit code 1 (a
# live file whose name cannot be created among them; a huge value cut with
# an ellipsis). A
# paste far beyond any typist is cut short with a beep and leaves the program
# answering; keys typed behind the notice of a too small terminal do nothing.
. "$(dirname "$0")/lib.sh"

prog=$1
name=$(basename "$prog")
stem=$(echo "$name" | tr a-z A-Z)
data="$E2E_DIR/data"
mkdir -p "$data"
head -c 64 /dev/zero >"$data/$stem.CAL"

start_shell 80 25
tty=$(pane_flag pane_tty)
before=$(stty -g -F "$tty")
keys "ulimit -c 0" Enter

program_pid() { pgrep -P "$(pane_flag pane_pid)" | head -1; }

terminal_given_back() {
    [ "$(pane_flag alternate_on)" = 0 ] && [ "$(pane_flag mouse_any_flag)" = 0 ] &&
        [ "$(pane_flag cursor_flag)" = 1 ] && [ "$(stty -g -F "$tty")" = "$before" ]
}

for sig in USR1 USR2 ALRM VTALRM PROF XCPU PWR STKFLT IO RTMIN RTMAX TRAP SYS INT QUIT; do
    keys "clear; TPX_DATA_DIR=$data $prog; echo EXIT=\$?" Enter
    if ! wait_for 'Computer Chronograph' 10; then
        check "$name starts before SIG$sig" false
        continue
    fi
    kill -s "$sig" "$(program_pid)"
    code=$((128 + $(kill -l "$sig")))
    check "SIG$sig ends $name with $code" wait_for "EXIT=$code" 10
    check "SIG$sig gives the terminal back" terminal_given_back
done

# During a calibration run the host gives the terminal back itself.
keys "clear; TPX_DATA_DIR=$data $prog; echo EXIT=\$?" Enter
check "$name main screen" wait_for 'Computer Chronograph' 10
start_low_run
kill -s USR1 "$(program_pid)"
check "SIGUSR1 during a run ends $name with 138" wait_for 'EXIT=138' 10
check "SIGUSR1 during a run gives the terminal back" terminal_given_back

# A file-size limit on a first start: the record cannot be written, which is
# reported as a full disk; the program ends as a failed start and leaves no
# empty calibration file behind.
fresh="$E2E_DIR/fresh"
mkdir -p "$fresh"
keys "clear; (ulimit -f 0; TPX_DATA_DIR=$fresh exec $prog); echo EXIT=\$?" Enter
check "under ulimit -f 0 the report says Disk Full" wait_for 'Disk Full' 10
keys Enter
check "the start ends with exit code 1" wait_for 'EXIT=1' 10
check "the terminal is given back" terminal_given_back
check "no empty calibration file is left" [ ! -e "$fresh/$stem.CAL" ]

start_shell 80 25
keys "clear; TPX_DATA_DIR=$data $prog; echo EXIT=\$?" Enter
check "$name main screen for the paste" wait_for 'Computer Chronograph' 10
head -c 20000 /dev/zero | tr '\0' x >"$E2E_DIR/paste"
tm load-buffer "$E2E_DIR/paste"
tm paste-buffer -t t
# Down, again every two seconds while the selection stays on Time. On a
# loaded machine the paste may still be arriving, so a Down can wait behind
# it (and a later one then act as well) or be one of those dropped: any
# move of the selection off Time is a Down that acted.
down_acts() {
    local i
    for i in $(seq 1 15); do
        keys Down
        wait_gone '►    Time    ◄' 2 && return 0
    done
    return 1
}
check "after a paste of 20,000 keys Down acts within seconds" down_acts
check "... and the selection is on a later item" wait_for '► +(Calibrate|Up Timer|Down Timer|Lap Timer|Game/Split|Dates|About|Quit|Help) +◄' 2
check "what did not fit was dropped with the beep" [ "$(pane_flag window_bell_flag)" = 1 ]

start_shell 80 25
keys "clear; TPX_DATA_DIR=$data $prog; echo EXIT=\$?" Enter
check "$name main screen for the notice" wait_for 'Computer Chronograph' 10
keys Down
check "Calibrate selected" wait_for '► Calibrate  ◄' 5
tm resize-window -t t -x 70 -y 20
check "a too small terminal shows the notice" wait_for 'needs a terminal of at least 80 x 25' 5
keys Down Down Enter
tm resize-window -t t -x 80 -y 25
check "the screen comes back as it was: the keys behind the notice did nothing" wait_for '► Calibrate  ◄' 5
check "... and nothing else moved" wait_for 'Calibrate provides three levels' 2
keys Escape
check "$name ends normally" wait_for 'EXIT=0' 10

echo x >"$E2E_DIR/plain"
while IFS='~' read -r setting says; do
    keys "clear; $setting $prog; echo EXIT=\$?" Enter
    check "$setting: $says" wait_for "^$name: $says" 5
    check "$setting: exit code 1" wait_for 'EXIT=1' 5
    check "$setting: the screen never started" [ "$(pane_flag alternate_on)" = 0 ]
done <<EOF2
TPX_SERIAL=/dev/zero:XYZ~TPX_SERIAL: "XYZ" is not a modem-status line
TPX_SERIAL=:CTS~TPX_SERIAL: no serial device before ":CTS"
TPX_SERIAL=/dev/zero~TPX_SERIAL: /dev/zero: not a serial line
TPX_PRINTER='|'~TPX_PRINTER: no command after
TPX_PRINTER=$E2E_DIR/none/out.prn~TPX_PRINTER: cannot create $E2E_DIR/none/out.prn
TPX_PRINTER=/dev/tpx-no-such-lp~TPX_PRINTER: no device /dev/tpx-no-such-lp
TPX_DATA_DIR=$E2E_DIR/plain~TPX_DATA_DIR: $E2E_DIR/plain is not a directory
TPX_SOUND=beep~TPX_SOUND: "beep" is not a choice
TPX_LIVE_FILE=$E2E_DIR/$(printf 'a%.0s' $(seq 1 300))~TPX_LIVE_FILE: cannot create a file beside $E2E_DIR/a
EOF2

# A huge value is cut with an ellipsis in its error line, not echoed whole.
keys "clear; TPX_TITLE=$(printf 'x%.0s' $(seq 1 5000)) $prog; echo EXIT=\$?" Enter
cut_line="$name: TPX_TITLE: \"$(printf 'x%.0s' $(seq 1 64))…\" is not a choice"
joined_shows() {
    local i
    for i in $(seq 1 100); do
        tm capture-pane -J -p -t "$E2E_TARGET" | grep -q -x -F -- "$1" && return 0
        sleep 0.05
    done
    return 1
}
check "a huge value: its first 64 characters and an ellipsis" joined_shows "$cut_line (\"off\", or \"on\", the default)"
check "a huge value: exit code 1" wait_for 'EXIT=1' 5
finish
