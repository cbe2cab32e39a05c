#!/usr/bin/env bash
# A screen with nothing moving sends nothing to the terminal: the Calibrate
# summary (no clock line) and a calibration run (the screen static until S)
# each stay silent over three seconds, while a key that changes the screen
# is seen to write.
. "$(dirname "$0")/lib.sh"

prog=$1
data="$E2E_DIR/data"
mkdir -p "$data"
head -c 64 /dev/zero >"$data/TPX16.CAL"
out="$E2E_DIR/written"

# silent_for SECONDS: nothing reaches the pane's terminal meanwhile. The
# seconds are the window observed, not a wait for the program.
silent_for() {
    : >"$out"
    tm pipe-pane -o -t t "cat >>'$out'"
    sleep "$1"
    tm pipe-pane -t t
    local n
    n=$(wc -c <"$out")
    [ "$n" -eq 0 ] || { echo "$n bytes written:"; od -c "$out" | head -5; return 1; }
}

start_shell 80 25
keys "TPX_DATA_DIR=$data $prog; echo EXIT=\$?" Enter
check "main screen" wait_for 'Computer Chronograph' 10
keys Down
check "the Calibrate summary" wait_for 'LOW:         Not Calibrated' 5
# The screen is complete once its last line is drawn.
check "the summary is drawn" wait_for 'be run for at least 24 hours' 5
check "the summary writes nothing" silent_for 3

# A change is written: the top menu's highlight moves.
: >"$out"
tm pipe-pane -o -t t "cat >>'$out'"
keys Right
check "a key that changes the screen writes" bash -c "for i in \$(seq 100); do [ -s '$out' ] && exit 0; sleep 0.05; done; exit 1"
tm pipe-pane -t t
keys Left

keys Enter
check "the synchronisation screen" wait_for 'Synchronize Real Time Clock' 5
keys s
check "the run starts" wait_for 'Low Precision Calibration' 5
check "the start time is shown" wait_for '[0-9]{2}:[0-9]{2}:[0-9]{2}' 5
check "the run's screen writes nothing" silent_for 3
keys s
check "the stop entry" wait_for 'Stop Date and Time' 10
keys Escape
check "back on the summary" wait_for 'LOW:         Not Calibrated' 5
keys Escape
check "the program ends normally" wait_for 'EXIT=0' 10
finish
