#!/usr/bin/env bash
# The overlay page (TPX_OVERLAY) in a real browser: headless Chromium opens
# it while tpx16 runs in tmux. Before any run it is empty; during a Low down
# timer of four seconds whose event name has markup and quotes in it, the
# page read back a second apart shows the name (as text) and two decreasing
# figures, at the zero the alarm and the live file's final figure; after the
# program is restarted the same page, not reloaded, follows the new run.
# A malformed setting and a port in use (a second program's) end the start
# with exit code 1.
. "$(dirname "$0")/lib.sh"

prog=$1
name=$(basename "$prog")
stem=$(echo "$name" | tr a-z A-Z)
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v python3 >/dev/null || ! { [ -n "${TPX_CHROMIUM:-}" ] || command -v chromium >/dev/null; }; then
    echo "SKIP: needs python3 and chromium (./dev test installs them)"
    exit 77
fi

data="$E2E_DIR/data"
mkdir -p "$data"
calibration_file "$data/$stem.CAL"
live="$E2E_DIR/live.txt"
# A free port of this machine's loopback.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
url="http://127.0.0.1:$port/?size=large&color=ffcc00"

# The browser, driven through a helper that answers each command with a line.
coproc BROWSER { python3 "$here/overlay_browser.py" 2>"$E2E_DIR/browser.log"; }
trap 'echo quit >&"${BROWSER[1]}" 2>/dev/null; wait 2>/dev/null; tmux -L "$E2E_SOCKET" kill-server 2>/dev/null; rm -rf "$E2E_DIR"' EXIT
ask() {
    echo "$1" >&"${BROWSER[1]}"
    local answer
    IFS= read -r -t 30 answer <&"${BROWSER[0]}" || answer="error no answer"
    echo "$answer"
}
# field JSON EXPRESSION: a value of the page's state, e.g. 'rows[0].time'.
field() { python3 -c 'import json, sys; s = json.loads(sys.argv[1]); print(eval(sys.argv[2], {}, s))' "$1" "$2" 2>/dev/null; }
seconds() { awk -F: '{ print $1 * 3600 + $2 * 60 + $3 }' <<<"$1"; }
# read_until EXPRESSION: the page's state once EXPRESSION holds, within ten seconds.
read_until() {
    local state i
    for i in $(seq 1 100); do
        state=$(ask read)
        [ "$(field "$state" "$1")" = True ] && { echo "$state"; return 0; }
        sleep 0.1
    done
    echo "$state"
    return 1
}
to_down_timer() {
    keys Down
    check "the Calibrate summary" wait_for 'LOW: ' 5
    keys Down
    check "the Up Timer screen" wait_for 'UP TIMER' 5
    keys Down
    check "the Down Timer screen" wait_for 'DOWN TIMER' 5
}
# A run of four seconds of the event EVENT (tmux key arguments).
down_run() {
    to_down_setting "$@"
    keys Right Right Up Up Up Up
    check "four seconds set" wait_for '00:00:04' 5
    keys Enter
    check "the run screen" wait_for 'Count Down Time: +0 +00 +04\.00' 5
    # The run starts at the clock's next second: 1 until the start shows.
    local i
    for i in $(seq 1 100); do
        [ $((i % 4)) = 1 ] && keys 1
        screen | grep -q -E 'Start Date: [0-9]{2} [A-Z]{3}' && break
        sleep 0.05
    done
}

start_shell 80 25

# ---- the setting's errors, before the screen starts ----
keys "TPX_DATA_DIR=$data TPX_OVERLAY=127.0.0.1:http $prog; echo EXIT=\$?" Enter
check "a malformed setting is named" wait_for 'tpx16: TPX_OVERLAY: "http" is not a port' 5
check "a malformed setting ends with 1" wait_for 'EXIT=1' 5

# ---- before any run the page shows nothing ----
keys "clear; TPX_DATA_DIR=$data TPX_LIVE_FILE=$live TPX_SOUND=bell TPX_OVERLAY=$port $prog; echo EXIT=\$?" Enter
check "main screen" wait_for 'Computer Chronograph' 10
# A second program on the same port: refused before its screen starts.
shell_session u 80 25
keys "TPX_DATA_DIR=$data TPX_OVERLAY=$port $prog; echo EXIT=\$?" Enter
check "a port in use is named" wait_for "TPX_OVERLAY: cannot listen on 127.0.0.1:$port: Address already in use" 5
check "a port in use ends with 1" wait_for 'EXIT=1' 5
use_session t
opened=$(ask "open $url")
check "the browser opens the page ($opened)" [ "$opened" = ok ]
state=$(ask read)
check "no figures before a run: an empty page ($state)" [ "$(field "$state" 'len(rows) == 0 and bodyText.strip() == ""')" = True ]

# ---- a Low down timer: the name and two decreasing figures a second apart ----
to_down_timer
down_run K i c k Space '<' b '>' '"' O f f '"'
event='Kick <b>"Off"'
first=$(read_until "len(rows) == 1 and rows[0]['time'].startswith('0:00:0') and rows[0]['time'] < '0:00:04' and 'running' in rows[0]['cls']")
check "the page shows the running figure ($first)" [ $? = 0 ]
sleep 1
second=$(ask read)
check "the event name as text ($(field "$first" "rows[0]['label']"))" \
    [ "$(field "$first" "rows[0]['label'] == '''$event''' and rows[0]['markup'] == 0")" = True ]
t1=$(field "$first" "rows[0]['time']")
t2=$(field "$second" "rows[0]['time']")
echo "     figures a second apart: $t1 then $t2"
check "two decreasing figures ($t1, $t2)" \
    awk -v a="$(seconds "$t1")" -v b="$(seconds "$t2")" 'BEGIN { exit !(b < a && a - b > 0.5 && a - b < 1.6) }'

# ---- the zero: the alarm event, and the live file's final figure ----
zero=$(read_until "alarm == 'zero' and rows[0]['alarm'] == 'zero' and rows[0]['time'] == '0:00:00.00'")
check "the alarm at zero reaches the page ($zero)" [ $? = 0 ]
check "the figures are the live file's" \
    bash -c "for i in \$(seq 1 60); do [ \"\$(cat '$live' 2>/dev/null)\" = '$event: 0:00:00.00' ] && exit 0; sleep 0.05; done; exit 1"
check "the run ended" wait_for '♦' 10
keys Escape
check "back on the introduction" wait_for 'DOWN TIMER' 5
keys Escape
check "ends normally" wait_for 'EXIT=0' 10

# ---- a restart: the same page follows the new program's run ----
keys "clear; TPX_DATA_DIR=$data TPX_SOUND=bell TPX_OVERLAY=$port $prog; echo EXIT=\$?" Enter
check "main screen again" wait_for 'Computer Chronograph' 10
to_down_timer
down_run S e c o n d
again=$(read_until "len(rows) == 1 and rows[0]['label'] == 'Second' and rows[0]['time'] < '0:00:04'")
check "after the restart the page follows the new run ($again)" [ $? = 0 ]
keys Escape
check "the run abandoned" wait_for 'DOWN TIMER' 5
keys Escape
check "ends normally again" wait_for 'EXIT=0' 10
finish
