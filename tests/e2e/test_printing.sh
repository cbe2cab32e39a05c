#!/usr/bin/env bash
# Printing in a real terminal: F6 three times on the Calibrate screen makes a
# 6,150-byte TPX16.PRN whose rows are the screen's text; F7 without a printer
# shows the printer error report with NOT SELECTED and Cancel keeps the file;
# with TPX_PRINTER set to a file, F7 prints the three images as UTF-8 with
# their form feeds and deletes TPX16.PRN, and F8 on the Lap Timer item prints
# the lap record file exactly as its expected report.
. "$(dirname "$0")/lib.sh"

prog=$1
fixtures="$(cd "$(dirname "$0")/../fixtures" && pwd)"
data="$E2E_DIR/data"
out="$E2E_DIR/printed.txt"
mkdir -p "$data"
head -c 64 /dev/zero >"$data/TPX16.CAL"

# wait_file_size FILE SIZE [SECONDS]
wait_file_size() {
    local i=0 tries=$((${3:-10} * 20))
    while [ $i -lt $tries ]; do
        [ -f "$1" ] && [ "$(stat -c %s "$1")" -eq "$2" ] && return 0
        sleep 0.05
        i=$((i + 1))
    done
    return 1
}

wait_file_gone() {
    local i=0 tries=$((${2:-10} * 20))
    while [ $i -lt $tries ]; do
        [ ! -e "$1" ] && return 0
        sleep 0.05
        i=$((i + 1))
    done
    return 1
}

# Row r (0-24) of image i (0-based) of a screen image file, as UTF-8 without
# trailing spaces (iconv leaves the arrow glyphs as control characters).
image_row() {
    tail -c +$(($2 * 2050 + $3 * 82 + 1)) "$1" | head -c 80 | iconv -f CP437 -t UTF-8 |
        sed 's/\x10/►/g; s/\x11/◄/g; s/ *$//'
}
pane_row() { screen | sed -n "$(($1 + 1))p" | sed 's/ *$//'; }

rows_match() {
    local r pane
    for r in $(seq 2 24); do
        pane=$(pane_row $r)
        # The mouse pointer is on the screen but not in the image.
        case $pane in *♦*) continue ;; esac
        [ "$(image_row "$data/TPX16.PRN" "$1" $r)" = "$pane" ] || {
            echo "row $r: file '$(image_row "$data/TPX16.PRN" "$1" $r)'"
            echo "row $r: pane '$(pane_row $r)'"
            return 1
        }
    done
}

# ---- no printer ------------------------------------------------------------------
start_shell 80 25
keys "TPX_DATA_DIR=$data $prog; echo EXIT=\$?" Enter
check "main screen" wait_for 'Computer Chronograph' 10
keys Down
check "Calibrate" wait_for 'Calibrate provides three levels' 5
keys F6 F6 F6
check "three F6 make 6,150 bytes" wait_file_size "$data/TPX16.PRN" 6150 10
for i in 0 1 2; do check "image $((i + 1)) holds the screen's rows" rows_match $i; done
cp "$data/TPX16.PRN" "$E2E_DIR/images.prn"
keys F7
check "F7 without a printer: the printer error report" wait_for 'Printer Error Reporting System' 5
check "it says NOT SELECTED" wait_for 'NOT SELECTED' 2
keys c
check "Cancel closes the report" wait_gone 'Printer Error Reporting System' 5
check "the screen is back" wait_for 'Calibrate provides three levels' 5
check "the file is kept" cmp -s "$data/TPX16.PRN" "$E2E_DIR/images.prn"
keys Escape
check "the program ends" wait_for 'EXIT=0' 10

# ---- a file as the printer -----------------------------------------------------------
cp "$fixtures/lap_low_91.lap" "$data/TPX16.LAP"
keys "clear; TPX_PRINTER=$out TPX_DATA_DIR=$data $prog; echo EXIT=\$?" Enter
check "main screen again" wait_for 'Computer Chronograph' 10
keys Down
check "Calibrate again" wait_for 'Calibrate provides three levels' 5
keys F7
check "F7 prints and deletes TPX16.PRN" wait_file_gone "$data/TPX16.PRN" 20
check "the printing box is gone" wait_gone 'In Progress' 5
# One at a time: a screen may discard keys typed ahead of it.
keys Down
check "Up Timer selected" wait_for 'Up Timer  ◄' 5
keys Down
check "Down Timer selected" wait_for 'Down Timer ◄' 5
keys Down
check "Lap Timer selected" wait_for 'Lap Timer  ◄' 5
keys F8
check "F8 prints and deletes TPX16.LAP" wait_file_gone "$data/TPX16.LAP" 20
check "the printing box is gone again" wait_gone 'In Progress' 5
keys Escape
check "the program ends" wait_for 'EXIT=0' 10

# What the printer should have received: each image after four empty lines,
# its control glyphs as look-alikes, a form feed after the second image and at
# the end; then the lap report; all as UTF-8.
expected="$E2E_DIR/expected.txt"
{
    for i in 0 1 2; do
        printf '\r\n\n\n\n'
        tail -c +$((i * 2050 + 1)) "$E2E_DIR/images.prn" | head -c 2050 |
            tr '\020\032\021\033\030\036\031\037' '>><<UUDD'
        if [ $i -eq 1 ] || [ $i -eq 2 ]; then printf '\f'; fi
    done
} | iconv -f CP437 -t UTF-8 >"$expected"
cat "$fixtures/lap_low_91.report" >>"$expected"
check "the printed text is the images and the lap report, byte for byte" cmp "$out" "$expected"
check "box drawing reads as UTF-8" grep -q '╔═' "$out"
check "the menu markers print as > and <" grep -q '> Calibrate  <' "$out"
check "two form feeds for the images and two for the report" test "$(tr -cd '\f' <"$out" | wc -c)" -eq 4
finish
