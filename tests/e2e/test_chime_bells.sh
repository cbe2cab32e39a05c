#!/usr/bin/env bash
# The terminal bell of the chime, as TPX_SOUND asks (in any case): "off" rings
# nothing at a down timer's zero; "bell", and the default where no sound
# server answers, ring it once a chime, also for two chimes in a row (two
# down timers reaching zero together ring two bells). tmux keeps the bell
# byte out of its pane capture, so the pane's output is piped to a file.
# Without a server the chime does not load the sound server's library.
. "$(dirname "$0")/lib.sh"

# down_to_zero PROG SETTINGS TIMERS: a Low down run of 2 s of one timer (1)
# or of both, started together (2), run to zero in a fresh pane; the number
# of bells it wrote is left in $rang.
down_to_zero() {
    local prog=$1 settings=$2 timers=$3 name stem data bells
    name=$(basename "$prog")
    stem=$(echo "$name" | tr a-z A-Z)
    data="$E2E_DIR/data-$name"
    mkdir -p "$data"
    calibration_file "$data/$stem.CAL"
    start_shell 80 25
    keys "TPX_DATA_DIR=$data $settings $prog; echo EXIT=\$?" Enter
    check "$name main screen" wait_for 'Computer Chronograph' 10
    keys Down Down Down
    check "$name the Down Timer screen" wait_for 'DOWN TIMER' 5
    to_down_setting Z e r o
    keys Right Right Up Up
    [ "$timers" = 2 ] && keys Right Right Right Up Up
    check "$name the times set" wait_for "Count Down|00:00:02" 5
    keys Enter
    check "$name the run screen" wait_for 'Count Down Time: +0 +00 +02\.00' 5
    bells="$E2E_DIR/bells-$name-$timers"
    : >"$bells"
    tm pipe-pane -t "$E2E_TARGET" -o "cat >>'$bells'"
    if [ "$timers" = 2 ]; then
        check "$name Both usable" bar_usable B oth
        keys b
    else
        check "$name 1 Start usable" bar_usable 1 Start
        keys 1
    fi
    # The pointer comes back when the run has ended, after the chimes.
    check "$name the run ended" wait_for '♦' 10
    [ "$timers" = 2 ] && check "$name both at zero" \
        bash -c "[ \$(tmux -L '$E2E_SOCKET' capture-pane -p -t '$E2E_TARGET' | grep -c -E 'Time Remaining: +0 +00 +00\.00') = 2 ]"
    # What the terminal thread still owes reaches the pipe within a moment.
    local _
    for _ in $(seq 1 10); do
        [ "$(tr -d -c '\007' <"$bells" | wc -c)" -gt "$timers" ] && break
        sleep 0.05
    done
    tm pipe-pane -t "$E2E_TARGET"
    rang=$(tr -d -c '\007' <"$bells" | wc -c)
    # The sound server's library, mapped or not after the chime.
    mapped=$(grep -c 'libpulse' "/proc/$(pgrep -P "$(pane_flag pane_pid)" | head -1)/maps" 2>/dev/null)
    echo "     $name $settings, $timers timer(s): $rang bell(s)"
    keys Escape
    check "$name back on the introduction" wait_for 'DOWN TIMER' 5
    keys Escape
    check "$name the program ends normally" wait_for 'EXIT=0' 10
}

# No sound server for this test: a socket that is not there.
nowhere="PULSE_SERVER=unix:$E2E_DIR/no-server"

down_to_zero "$1" "TPX_SOUND=OFF" 1
check "TPX_SOUND=OFF: no bell at the zero" [ "$rang" = 0 ]
down_to_zero "$2" "TPX_SOUND=off" 2
check "TPX_SOUND=off: no bell for two timers at zero" [ "$rang" = 0 ]
down_to_zero "$1" "TPX_SOUND=Bell" 1
check "TPX_SOUND=Bell: one bell for the chime" [ "$rang" = 1 ]
down_to_zero "$2" "TPX_SOUND=bell" 2
check "TPX_SOUND=bell: two timers at zero together ring two bells" [ "$rang" = 2 ]
down_to_zero "$2" "$nowhere" 2
check "TPX_SOUND unset, no server: two timers at zero together ring two bells" [ "$rang" = 2 ]
check "... and the sound server's library was never loaded" [ "$mapped" = 0 ]
down_to_zero "$1" "TPX_SOUND=on $nowhere" 1
check "TPX_SOUND=on, no server: one bell for the chime" [ "$rang" = 1 ]
finish
