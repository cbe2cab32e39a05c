#!/usr/bin/env bash
# The data directory without TPX_DATA_DIR: the per-user one, whatever
# directory the program lies in. With HOME and XDG_DATA_HOME pointed at this
# test's directory: $XDG_DATA_HOME/temporix, else ~/.local/share/temporix.
# A calibration file an earlier version kept beside the program goes there
# once, said in one line on standard error after the terminal is given back.
. "$(dirname "$0")/lib.sh"

prog=$2  # tpx32
name=$(basename "$prog")
stem=$(echo "$name" | tr a-z A-Z)
# The program from a directory of its own, as an earlier version's
# installation would be.
bin="$E2E_DIR/bin"
mkdir -p "$bin" "$E2E_DIR/home"
cp "$prog" "$bin/$name"
home="$E2E_DIR/home" xdg="$E2E_DIR/xdg"

start_shell 80 25
# A first start: the PS/2 question, answered No, writes a fresh file in
# $XDG_DATA_HOME/temporix; nothing beside the program.
keys "clear; HOME=$home XDG_DATA_HOME=$xdg $bin/$name; echo EXIT=\$?" Enter
check "a first start asks the PS/2 question" wait_for 'IBM PS/2' 10
keys n
check "then the main screen" wait_for 'Computer Chronograph' 10
keys Escape
check "$name ends normally" wait_for 'EXIT=0' 10
check "the file is in \$XDG_DATA_HOME/temporix" [ "$(stat -c %s "$xdg/temporix/$stem.CAL" 2>/dev/null)" = 64 ]
check "nothing beside the program" [ ! -e "$bin/$stem.CAL" ]
check "nothing copied, nothing said" wait_gone 'copied' 1

# An earlier version's calibrated file beside the program: without
# XDG_DATA_HOME the per-user directory under the home starts from it.
calibration_file "$bin/$stem.CAL"
keys "clear; HOME=$home $bin/$name; echo EXIT=\$?" Enter
check "no PS/2 question: the copied file answered it" wait_for 'Computer Chronograph' 10
check "... and nothing was said during the run" wait_gone 'copied' 1
keys Down
check "Low and Medium calibrated, from the copy" wait_for 'LOW: +32' 5
keys Escape Escape
check "$name ends normally after the copy" wait_for 'EXIT=0' 10
said() { tm capture-pane -p -J -t "$E2E_TARGET" | grep -x -F -- "$1"; }
check "one line on standard error, after the terminal is given back" \
    said "$name: copied $stem.CAL from $bin to the data directory $home/.local/share/temporix"
check "the copy is whole" cmp -s "$bin/$stem.CAL" "$home/.local/share/temporix/$stem.CAL"

# Once only: deleted from the per-user directory, it does not come back.
rm "$home/.local/share/temporix/$stem.CAL"
keys "clear; HOME=$home $bin/$name; echo EXIT=\$?" Enter
check "a fresh start asks the PS/2 question again" wait_for 'IBM PS/2' 10
keys n
check "the main screen" wait_for 'Computer Chronograph' 10
keys Escape
check "$name ends normally" wait_for 'EXIT=0' 10
check "nothing copied the second time" wait_gone 'copied' 1
check "a fresh file, not the old one" [ "$(od -An -tx1 -j60 -N2 "$home/.local/share/temporix/$stem.CAL" | tr -d ' ')" = 0000 ]
finish
