#!/usr/bin/env bash
# The chime through a real sound server: a server of this test's own with a
# null sink, a one-second down timer run to zero, the sink's monitor
# recorded, and the three tones (1,175 Hz, 1,397 Hz, 1,175 Hz, each about a
# system-timer tick of 54.9 ms) found in the recording by a frequency scan;
# the terminal bell rings once with them. The sound server's library is
# loaded for the first tone, not before.
. "$(dirname "$0")/lib.sh"

prog=$1
scan="$(dirname "$prog")/tpx_tone_scan"
for tool in pulseaudio pactl parec "$scan"; do
    command -v "$tool" >/dev/null || { echo "FAIL missing $tool"; exit 1; }
done

pulse="$E2E_DIR/pulse"
mkdir -p "$pulse/run" "$pulse/state"
chmod 700 "$pulse/run"
socket="$pulse/native"
export HOME="$pulse" XDG_RUNTIME_DIR="$pulse/run" PULSE_RUNTIME_PATH="$pulse/run" PULSE_STATE_PATH="$pulse/state"
export PULSE_SERVER="unix:$socket"
pids=()
stop_all() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    tmux -L "$E2E_SOCKET" kill-server 2>/dev/null
    rm -rf "$E2E_DIR" 2>/dev/null || true
}
trap stop_all EXIT

# The server lives at most two minutes, whatever happens to this script.
timeout 120 pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
    -L "module-null-sink sink_name=tpx rate=44100" \
    -L "module-native-protocol-unix socket=$socket auth-anonymous=1" >"$pulse/server.log" 2>&1 &
pids+=($!)
up=0
for _ in $(seq 1 100); do
    if timeout 2 pactl info >/dev/null 2>&1; then up=1; break; fi
    sleep 0.1
done
check "the sound server is up" [ $up = 1 ]
[ $up = 1 ] || { cat "$pulse/server.log"; finish; }

data="$E2E_DIR/data"
mkdir -p "$data"
printf '\x00\xe2\x04\x00\x00\x00\x00\x00\x20\x5f\xa0\x12\x00\x00\x00\x00\x59\x68\x25\x00' >"$data/TPX16.CAL"
head -c 44 /dev/zero >>"$data/TPX16.CAL"

start_shell 80 25
keys "TPX_DATA_DIR=$data PULSE_SERVER=$PULSE_SERVER $prog; echo EXIT=\$?" Enter
check "main screen" wait_for 'Computer Chronograph' 10
pulse_mapped() { grep -c 'libpulse-simple' "/proc/$(pgrep -P "$(pane_flag pane_pid)" | head -1)/maps" 2>/dev/null; }
check "no tone yet: the sound server's library is not loaded" [ "$(pulse_mapped)" = 0 ]
keys Down Down Down
check "the Down Timer screen" wait_for 'DOWN TIMER' 5
to_down_setting
keys Right Right Up
check "one second set" wait_for '00:00:01' 5
keys Enter
check "the run screen" wait_for 'Count Down Time: +0 +00 +01\.00' 5

recording="$E2E_DIR/chime.raw"
timeout 30 parec -d tpx.monitor --latency-msec=10 --format=s16le --rate=44100 --channels=1 --raw >"$recording" 2>"$pulse/parec.log" &
rec=$!
pids+=($rec)
bells="$E2E_DIR/bells"
: >"$bells"
tm pipe-pane -t t -o "cat >>'$bells'"
# The run begins at the clock's next second; its start bars become usable
# then.
check "1 Start usable" bar_usable 1 Start
keys 1
check "zero is shown" wait_for 'Time Remaining: +0 +00 +00\.00' 5
check "the run ended" wait_for '♦' 5
# The last tone reaches the monitor some 50 ms after the program let it go:
# the recording goes on until it holds three tones and a tenth of a second
# past the end of the third (at 44,100 two-byte samples a second, 88.2 bytes
# a millisecond), or for ten seconds at most.
tail_recorded() {
    local tones
    tones=$("$scan" <"$recording")
    [ "$(echo "$tones" | grep -c .)" -ge 3 ] &&
        echo "$tones" | sed -n 3p | awk -v size="$(stat -c %s "$recording")" '{ exit !(size / 88.2 > $2 + $3 + 100) }'
}
for _ in $(seq 1 100); do
    tail_recorded && break
    sleep 0.1
done
kill "$rec" 2>/dev/null
wait "$rec" 2>/dev/null
tm pipe-pane -t t

tones=$("$scan" <"$recording")
echo "$tones" | sed 's/^/     tone (Hz, start ms, length ms): /'
check "three tones" [ "$(echo "$tones" | grep -c .)" = 3 ]
tone_ok() {  # tone_ok LINE HZ: the frequency within 15 Hz, the length 35 to 80 ms (a tick is 54.9)
    echo "$1" | awk -v hz="$2" '{ exit !($1 > hz - 15 && $1 < hz + 15 && $3 >= 35 && $3 <= 80) }'
}
check "1,175 Hz first" tone_ok "$(echo "$tones" | sed -n 1p)" 1175
check "1,397 Hz second" tone_ok "$(echo "$tones" | sed -n 2p)" 1397
check "1,175 Hz third" tone_ok "$(echo "$tones" | sed -n 3p)" 1175
check "one tick apart" bash -c "echo '$tones' | awk 'NR > 1 { d = \$2 - s; if (d < 90 || d > 130) bad = 1 } { s = \$2 } END { exit bad }'"
check "one terminal bell with them" [ "$(tr -d -c '\007' <"$bells" | wc -c)" = 1 ]
check "the tones loaded the library" [ "$(pulse_mapped)" -ge 1 ]

keys Escape
check "back on the introduction" wait_for 'DOWN TIMER' 5
keys Escape
check "the program ends normally" wait_for 'EXIT=0' 10
finish
