#!/usr/bin/env bash
# File of a lap run onto lap files larger than 2 GiB (sparse), in a real
# terminal, under a file-size limit a few kilobytes above the smaller one:
# the file over 4 GiB, which DOS cannot address, is refused at the move to
# its end and left as it was; the one between 2 and 4 GiB takes part of the
# record, and the rollback after the Disk Full report gives back its exact
# earlier length.
. "$(dirname "$0")/lib.sh"

prog=$1
name=$(basename "$prog")
stem=$(echo "$name" | tr a-z A-Z)
data="$E2E_DIR/data"
mkdir -p "$data"
calibration_file "$data/$stem.CAL"
lap="$data/$stem.LAP"
over4=4295050566   # 4 GiB + 83,270
under4=3221226706  # 3 GiB + 1,234
if ! truncate -s "$over4" "$lap" 2>/dev/null; then
    echo "the file system takes no sparse file of $over4 bytes"
    exit 77
fi
size() { stat -c %s "$lap"; }

# down_to TITLE: Down until the screen with TITLE stands, one key at a time.
down_to() {
    for _ in 1 2 3 4 5 6; do
        wait_for "$1" 1 && return 0
        keys Down
    done
    wait_for "$1" 1
}

start_shell 80 25
# 1 KiB blocks: about 7 KB of room above the smaller file, none above the larger.
keys "clear; (ulimit -f $(( (under4 + 7000) / 1024 )); TPX_DATA_DIR=$data exec $prog); echo EXIT=\$?" Enter
check "$name main screen" wait_for 'Computer Chronograph' 10
check "$name the Lap Timer screen" down_to 'LAP TIMER'
keys Enter
check "$name the synchronisation" wait_for 'Synchronize Real Time Clock' 5
keys s
check "$name the event name" wait_for 'Escape to Quit Data Entry' 5
keys B i g Enter
check "$name the run's bars" wait_for 'Start +▄ +Lap +▄ +Stop' 5
check "$name the start time" press_until s 'Start Time: [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{2}'
sleep 0.3
keys l
sleep 0.3
keys s
check "$name the run stopped" wait_for 'Report' 5

keys f
check "$name over 4 GiB: the move to the end is refused" wait_for '42H - Move File Pointer' 10
check "$name over 4 GiB: as Disk Full" wait_for 'Disk Full' 2
keys Enter
check "$name over 4 GiB: the report is dismissed" wait_gone 'Extended Error' 5
check "$name over 4 GiB: the file keeps its exact length" [ "$(size)" = "$over4" ]

truncate -s "$under4" "$lap"
keys f
check "$name between 2 and 4 GiB: Disk Full" wait_for 'Disk Full' 10
check "$name between 2 and 4 GiB: a short write" wait_for '40H - Write File' 2
keys Enter
check "$name between 2 and 4 GiB: the report is dismissed" wait_gone 'Extended Error' 5
check "$name between 2 and 4 GiB: the file keeps its exact length" [ "$(size)" = "$under4" ]

keys Escape
check "$name back on the lap introduction" wait_for 'LAP TIMER' 5
keys Escape
check "$name ends normally" wait_for 'EXIT=0' 10
rm -f "$lap"
finish
