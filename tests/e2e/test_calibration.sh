#!/usr/bin/env bash
# A Low calibration in a real terminal: Calibrate, Low, Skip the
# synchronisation, S after a few seconds, the stop date and time set on the
# pad, Enter, the completion screen, Continue; the summary shows Low
# calibrated and the calibration file holds the figures.
. "$(dirname "$0")/lib.sh"

prog=$1
data="$E2E_DIR/data"
mkdir -p "$data"
head -c 64 /dev/zero >"$data/TPX16.CAL"

start_shell 80 25
keys "TPX_DATA_DIR=$data $prog; echo EXIT=\$?" Enter
check "main screen" wait_for 'Computer Chronograph' 10
keys Down
check "the Calibrate summary" wait_for 'LOW:         Not Calibrated' 5
keys Enter
check "the synchronisation screen" wait_for 'Synchronize Real Time Clock' 5
keys s
check "the run starts" wait_for 'Low Precision Calibration' 5
check "the start time is shown" wait_for '[0-9]{2}:[0-9]{2}:[0-9]{2}' 5
start=$(screen | sed -n '8p' | grep -oE '[0-9]{2}:[0-9]{2}:[0-9]{2}' | head -1)
IFS=: read -r sh sm ss <<<"$start"
# The run lasts three seconds of the host's clock (the length being
# measured, not a wait for the program); the stop instant entered is the
# start plus three seconds, as an outside source would give it.
total=$(( 10#$sh * 3600 + 10#$sm * 60 + 10#$ss + 3 ))
eh=$(( total / 3600 % 24 )); em=$(( total / 60 % 60 )); es=$(( total % 60 ))
until [ "$(date +%H%M%S)" -ge "$(printf '%02d%02d%02d' "$eh" "$em" "$es")" ] || [ "$(date +%H)" -lt "$sh" ]; do
    sleep 0.05
done
keys s
check "the stop entry" wait_for 'Stop Date and Time' 10
step() {  # step N KEY: N presses, one at a time
    local n=$1 k=$2 j=0
    while [ $j -lt "$n" ]; do keys "$k"; j=$((j + 1)); done
}
step 3 Right
step "$eh" Up
keys Right
step "$em" Up
keys Right
step "$es" Up
check "the stop time is set" wait_for "$(printf '%02d.%02d.%02d' "$eh" "$em" "$es" | tr . :)" 10
keys Enter
check "the run is complete" wait_for 'Calibration Complete\.' 10
check "the file is updated" wait_for 'TPX16\.CAL Updated\.' 2
keys c
check "the summary shows Low calibrated at about 32 Hz" wait_for 'LOW: +3[23]\.[0-9]{4} +\.03[0-9]{8}' 5
check "Medium still not calibrated" wait_for 'MEDIUM:      Not Calibrated' 2
check "the file holds the Low figures" \
    bash -c "[ \"\$(od -An -tx1 -N16 '$data/TPX16.CAL' | tr -d ' \n')\" != 00000000000000000000000000000000 ]"
keys Escape
check "the program ends normally" wait_for 'EXIT=0' 10
finish
