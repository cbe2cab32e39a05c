#!/usr/bin/env bash
# Two real instances on one data directory, in two terminals: B starts first
# and reads the calibration file; A calibrates Low and saves; B then answers
# F9 and saves. The file keeps A's Low figures and takes B's answer, and B's
# summary shows the figures A measured.
. "$(dirname "$0")/lib.sh"

prog=$1
data="$E2E_DIR/data"
mkdir -p "$data"
head -c 64 /dev/zero >"$data/TPX16.CAL"
low_figures() { od -An -tx1 -N20 "$data/TPX16.CAL" | tr -d ' \n'; }
no_figures=$(low_figures)

start_shell 80 25
shell_session b 80 25
keys "TPX_DATA_DIR=$data $prog; echo EXIT=\$?" Enter
check "B shows the main screen" wait_for 'Computer Chronograph' 10
keys Down
check "B reads Low as not calibrated" wait_for 'LOW:         Not Calibrated' 5

use_session t
keys "TPX_DATA_DIR=$data $prog; echo EXIT=\$?" Enter
check "A shows the main screen" wait_for 'Computer Chronograph' 10
calibrate_low
check "A's summary shows Low calibrated" wait_for 'LOW: +3[23]\.[0-9]{4} +\.03[0-9]{8}' 5
keys Escape
check "A ends normally" wait_for 'EXIT=0' 10
a_figures=$(low_figures)
check "A's Low figures are in the file" [ "$a_figures" != "$no_figures" ]

use_session b
keys F9
check "B asks the PS/2 question" wait_for 'Is this an IBM PS/2' 5
keys y
check "B warns of the PS/2 keyboard" wait_for 'Since some IBM PS/2 Computers' 5
keys Enter
check "the warning goes" wait_gone 'Since some IBM PS/2 Computers' 5
check "A's Low figures are still in the file" [ "$(low_figures)" = "$a_figures" ]
check "B's answer is in the file" [ "$(od -An -tx1 -j60 -N4 "$data/TPX16.CAL" | tr -d ' \n')" = ffff0000 ]
keys Up
check "B on Time" wait_for '►    Time    ◄' 5
keys Down
check "B's summary now shows the Low figures" wait_for 'LOW: +3[23]\.[0-9]{4} +\.03[0-9]{8}' 5
keys Escape
check "B ends normally" wait_for 'EXIT=0' 10
finish
