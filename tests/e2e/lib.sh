# Helpers for end-to-end tests: the real binaries in a real terminal (tmux).
# Every wait polls the pane with a deadline, so a test can fail but never hang.
set -u

E2E_SOCKET="tpx-e2e-$$-0"
E2E_STARTS=0
E2E_FAILED=0
E2E_DIR=$(mktemp -d)
trap 'tmux -L "$E2E_SOCKET" kill-server 2>/dev/null; rm -rf "$E2E_DIR" 2>/dev/null || true' EXIT

tm() { tmux -L "$E2E_SOCKET" "$@"; }
# The session the helpers below look at and type into, named exactly (a bare
# "t" would also match a window named tpx16 in another session).
E2E_TARGET="=t:"
# use_session NAME: the helpers look at and type into that session.
use_session() { E2E_TARGET="=$1:"; }

# start_shell WIDTH HEIGHT: a pane running a plain shell in the test directory.
start_shell() {
    # A fresh server each time: a server still shutting down cannot be reused.
    tm kill-server 2>/dev/null || true
    E2E_STARTS=$((E2E_STARTS + 1))
    E2E_SOCKET="tpx-e2e-$$-$E2E_STARTS"
    shell_session t "$1" "$2"
    tm set-option -g status off >/dev/null
}

# shell_session NAME WIDTH HEIGHT: a session of its own with a plain shell,
# on the server of start_shell; it becomes the target.
shell_session() {
    tm -f /dev/null new-session -d -s "$1" -x "$2" -y "$3" \
        "env -i PATH=/usr/bin:/bin HOME=$E2E_DIR TERM=tmux-256color LANG=C.UTF-8 PS1='$ ' bash --norc --noprofile"
    tm set-option -t "=$1:" status off >/dev/null
    tm resize-window -t "=$1:" -x "$2" -y "$3" 2>/dev/null || true
    use_session "$1"
    wait_for '\$' 5 || { echo "shell did not start"; exit 1; }
}

screen() { tm capture-pane -p -t "$E2E_TARGET"; }

# wait_for REGEX [SECONDS]: true once the pane shows REGEX.
wait_for() {
    local pattern=$1 limit=${2:-10} i=0
    local tries=$((limit * 20))
    while [ $i -lt $tries ]; do
        if screen | grep -q -E -- "$pattern"; then return 0; fi
        sleep 0.05
        i=$((i + 1))
    done
    return 1
}

# wait_gone REGEX [SECONDS]: true once the pane no longer shows REGEX.
wait_gone() {
    local pattern=$1 limit=${2:-10} i=0
    local tries=$((limit * 20))
    while [ $i -lt $tries ]; do
        if ! screen | grep -q -E -- "$pattern"; then return 0; fi
        sleep 0.05
        i=$((i + 1))
    done
    return 1
}

keys() { tm send-keys -t "$E2E_TARGET" "$@"; }

# press_until KEY REGEX: KEY until the pane shows REGEX, at most five times,
# each press given two seconds to show it. For a run that begins at the
# clock's next second and may lose a key typed before that, with nothing on
# screen to tell that moment: two seconds apart, a press that did start the
# run shows it before the next one goes (a second S would stop a lap run).
press_until() {
    local key=$1 pattern=$2 _
    for _ in 1 2 3 4 5; do
        keys "$key"
        wait_for "$pattern" 2 && return 0
    done
    return 1
}

# bar_usable KEY LABEL: true once the command bar "KEY LABEL" (or "KEYLABEL",
# as "S" "tart") is drawn in its usable look (the hot key in red, the shadow
# black; grey when not usable).
bar_usable() {
    local pattern="$1"$'\e'"\\[38;5;19m ?$2 +"$'\e'"\\[38;5;16m" i
    for i in $(seq 1 200); do
        tm capture-pane -p -e -t "$E2E_TARGET" | grep -q -E -- "$pattern" && return 0
        sleep 0.05
    done
    return 1
}

# size_when FILE BYTES: FILE's size once it holds BYTES or more (a record
# being written), or as it is after ten seconds.
size_when() {
    local i
    for i in $(seq 1 200); do
        [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -ge "$2" ] && break
        sleep 0.05
    done
    stat -c %s "$1" 2>/dev/null || echo 0
}
raw() { tm send-keys -t "$E2E_TARGET" -H "$@"; }

# An X10 mouse report: button (0 press left, 3 release), 0-based column, row.
mouse_x10() {
    local b=$1 col=$2 row=$3
    raw 1b 5b 4d "$(printf '%02x' $((32 + b)))" "$(printf '%02x' $((33 + col)))" "$(printf '%02x' $((33 + row)))"
}

check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok   $what"
    else
        echo "FAIL $what"
        echo "---- screen ----"
        screen
        echo "----------------"
        E2E_FAILED=1
    fi
}

pane_flag() { tm display-message -p -t "$E2E_TARGET" "#{$1}"; }

# calibration_file FILE: Low exactly 32 Hz, Medium 4,096 Hz, no High, the
# PS/2 question answered No.
calibration_file() {
    printf '\x00\xe2\x04\x00\x00\x00\x00\x00\x20\x5f\xa0\x12\x00\x00\x00\x00\x59\x68\x25\x00' >"$1"
    printf '\x00\x00\x71\x02\x00\x00\x00\x00\xbe\x40\x25\x00\x00\x00\x00\x00\x59\x68\x25\x00' >>"$1"
    head -c 24 /dev/zero >>"$1"
}

# to_down_setting [KEY...]: from the Down Timer screen, Low with the
# synchronisation skipped and no game: the event name typed as KEY... (then
# Escape), on to the setting box.
to_down_setting() {
    local who=${name:+$name }
    keys Enter
    check "${who}the synchronisation" wait_for 'Synchronize Real Time Clock' 5
    keys s
    check "${who}the game question" wait_for 'as a Game Timer\?' 5
    keys n
    check "${who}the event name" wait_for 'Escape to Quit Data Entry' 5
    keys "$@" Escape
    check "${who}the setting box" wait_for 'Enter Count Down Times' 5
}

# start_low_run: from the main menu, Calibrate, Low, Skip the
# synchronisation: the run starts.
start_low_run() {
    keys Down
    check "the Calibrate summary" wait_for 'LOW: ' 5
    keys Enter
    check "the synchronisation screen" wait_for 'Synchronize Real Time Clock' 5
    keys s
    check "the run starts" wait_for 'Low Precision Calibration' 5
}

# calibrate_low: from the main menu, a Low calibration of about three seconds
# of the host's clock: Calibrate, Low, Skip the synchronisation, S, the stop
# instant set on the pad as an outside source would give it, Enter, and
# Continue back to the summary.
calibrate_low() {
    start_low_run
    check "the start time is shown" wait_for '[0-9]{2}:[0-9]{2}:[0-9]{2}' 5
    local start sh sm ss total eh em es
    start=$(screen | sed -n '8p' | grep -oE '[0-9]{2}:[0-9]{2}:[0-9]{2}' | head -1)
    IFS=: read -r sh sm ss <<<"$start"
    # The run lasts three seconds of the host's clock (the length being
    # measured, not a wait for the program); the stop instant entered is the
    # start plus three seconds.
    total=$((10#$sh * 3600 + 10#$sm * 60 + 10#$ss + 3))
    eh=$((total / 3600 % 24)); em=$((total / 60 % 60)); es=$((total % 60))
    until [ "$(date +%H%M%S)" -ge "$(printf '%02d%02d%02d' "$eh" "$em" "$es")" ] || [ "$(date +%H)" -lt "$sh" ]; do
        sleep 0.05
    done
    keys s
    check "the stop entry" wait_for 'Stop Date and Time' 10
    enter_stop_time "$eh" "$em" "$es"
    check "the stop time is set" wait_for "$(printf '%02d:%02d:%02d' "$eh" "$em" "$es")" 10
    keys Enter
    check "the run is complete" wait_for 'Calibration Complete\.' 10
    check "the file is updated" wait_for 'TPX16\.CAL Updated\.' 2
    keys c
}

# enter_stop_time H M S: on the "Stop Date and Time" pad (today's date,
# 00:00:00), Right past the date to the hours, and Up to each value.
enter_stop_time() {
    step 3 Right
    step "$1" Up
    keys Right
    step "$2" Up
    keys Right
    step "$3" Up
}

step() {  # step N KEY: N presses, one at a time
    local n=$1 k=$2 j=0
    while [ $j -lt "$n" ]; do keys "$k"; j=$((j + 1)); done
}

# retrying_timeouts SECONDS COMMAND...: true once COMMAND is, answering the
# printer error report's TIMEOUT with Retry meanwhile: a print command that
# a loaded machine is slow to start does not read for a second, which the
# program rightly reports, and a user answers with Retry.
retrying_timeouts() {
    local tries=$(($1 * 20)) i=0
    shift
    while [ $i -lt $tries ]; do
        "$@" && return 0
        if screen | grep -q 'TIMEOUT'; then keys r; fi
        sleep 0.05
        i=$((i + 1))
    done
    return 1
}

finish() { exit $E2E_FAILED; }
