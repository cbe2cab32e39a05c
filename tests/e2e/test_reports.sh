#!/usr/bin/env bash
# Help and the extended error report in a real terminal: F1 opens the help
# and N pages it; a calibration file turned into a directory while the
# program runs is reported on the next F9 save, and Ok goes back to About.
. "$(dirname "$0")/lib.sh"

prog=$1
data="$E2E_DIR/data"
mkdir -p "$data"
head -c 64 /dev/zero >"$data/TPX16.CAL"

start_shell 80 25
keys "TPX_DATA_DIR=$data $prog; echo EXIT=\$?" Enter
check "main screen" wait_for 'Computer Chronograph' 10
keys F1
check "F1 opens the help at its first page" wait_for '\(1 OF 6\)' 5
keys n
check "N shows the next page" wait_for '\(2 of 6\)' 5
keys Escape
check "the help closes" wait_gone '\(2 of 6\)' 5
keys Up Up
check "About" wait_for 'A Computer Chronograph' 5
rm -f "$data/TPX16.CAL"
mkdir "$data/TPX16.CAL"
keys F9
check "F9 asks the question" wait_for 'Is this an IBM PS/2' 5
keys n
check "the save is reported" wait_for 'Extended Error Reporting System' 5
check "the report names the open" wait_for '3DH - Open File' 2
check "the report names the file" wait_for 'TPX16.CAL' 2
keys Enter
check "Ok returns to About" wait_gone 'Extended Error Reporting System' 5
check "About is shown again" wait_for 'A Computer Chronograph' 5
keys Escape
check "the program ends normally" wait_for 'EXIT=0' 10
finish
