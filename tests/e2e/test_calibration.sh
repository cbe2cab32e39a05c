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
calibrate_low
check "the summary shows Low calibrated at about 32 Hz" wait_for 'LOW: +3[23]\.[0-9]{4} +\.03[0-9]{8}' 5
check "Medium still not calibrated" wait_for 'MEDIUM:      Not Calibrated' 2
check "the file holds the Low figures" \
    bash -c "[ \"\$(od -An -tx1 -N16 '$data/TPX16.CAL' | tr -d ' \n')\" != 00000000000000000000000000000000 ]"
keys Escape
check "the program ends normally" wait_for 'EXIT=0' 10
finish
