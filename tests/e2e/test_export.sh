#!/usr/bin/env bash
# --export of both programs: the record fixtures give their CSV byte for
# byte and stay as they were; a truncated and a random file, a full disk, a
# sparse file larger than memory and a FIFO give a message and exit code 1
# (not a crash, a hang or silence); no file name is a usage error.
. "$(dirname "$0")/lib.sh"
fixtures="$(cd "$(dirname "$0")/../fixtures" && pwd)"

for prog in "$@"; do
    name=$(basename "$prog")
    for f in lap_low_91.lap split_two_runs.swh; do
        cp "$fixtures/$f" "$E2E_DIR/$f"
        before=$(sha256sum <"$E2E_DIR/$f")
        "$prog" --export "$E2E_DIR/$f" >"$E2E_DIR/out.csv" 2>"$E2E_DIR/err"
        code=$?
        check "$name --export $f: exit code 0" [ $code = 0 ]
        check "$name --export $f: the CSV byte for byte" cmp "$E2E_DIR/out.csv" "$fixtures/${f%.*}.csv"
        check "$name --export $f: nothing on standard error" [ ! -s "$E2E_DIR/err" ]
        check "$name --export $f: the file unchanged" [ "$(sha256sum <"$E2E_DIR/$f")" = "$before" ]
    done

    head -c 12000 "$fixtures/split_two_runs.swh" >"$E2E_DIR/CUT.SWH"
    "$prog" --export "$E2E_DIR/CUT.SWH" >"$E2E_DIR/out.csv" 2>"$E2E_DIR/err"
    code=$?
    check "$name a truncated file: exit code 1" [ $code = 1 ]
    check "$name a truncated file: its whole record exported" \
        [ "$(wc -l <"$E2E_DIR/out.csv")" = $((1 + $(grep -c '^1,' "$fixtures/split_two_runs.csv"))) ]
    check "$name a truncated file: a warning" grep -q "1 whole record was exported; the last 3063 bytes" "$E2E_DIR/err"

    head -c 16654 /dev/urandom >"$E2E_DIR/NOISE.LAP"
    "$prog" --export "$E2E_DIR/NOISE.LAP" >"$E2E_DIR/out.csv" 2>"$E2E_DIR/err"
    code=$?
    check "$name a random file: exit code 1" [ $code = 1 ]
    check "$name a random file: no rows" [ ! -s "$E2E_DIR/out.csv" ]
    check "$name a random file: an error naming it" grep -q "NOISE.LAP: not a lap record file" "$E2E_DIR/err"

    # A full disk: a CSV of one lap, smaller than stdio's buffer, so only
    # the last flush meets the error.
    cp "$fixtures/lap_low_91.lap" "$E2E_DIR/ONE.LAP"
    printf '\002' | dd of="$E2E_DIR/ONE.LAP" bs=1 seek=8 conv=notrunc status=none  # next lap number 2
    check "$name one lap: a CSV of two lines" [ "$("$prog" --export "$E2E_DIR/ONE.LAP" | wc -l)" = 2 ]
    "$prog" --export "$E2E_DIR/ONE.LAP" >/dev/full 2>"$E2E_DIR/err"
    code=$?
    check "$name a full disk: exit code 1" [ $code = 1 ]
    check "$name a full disk: says it could not write" grep -q "cannot write the CSV: No space left on device" "$E2E_DIR/err"

    # Larger than any memory: read a record at a time, refused at the first.
    truncate -s 15000000000000 "$E2E_DIR/HUGE.LAP" 2>/dev/null
    if [ -f "$E2E_DIR/HUGE.LAP" ]; then
        timeout 20 "$prog" --export "$E2E_DIR/HUGE.LAP" >"$E2E_DIR/out.csv" 2>"$E2E_DIR/err"
        code=$?
        check "$name a sparse 15 TB file: exit code 1" [ $code = 1 ]
        check "$name a sparse 15 TB file: a message" grep -q "HUGE.LAP: not a lap record file: record 1 of 1801369040:" "$E2E_DIR/err"
        check "$name a sparse 15 TB file: no rows" [ ! -s "$E2E_DIR/out.csv" ]
        rm -f "$E2E_DIR/HUGE.LAP"
    fi

    # A FIFO (with no writer it would block any read): refused at once.
    mkfifo "$E2E_DIR/PIPE.LAP"
    timeout 10 "$prog" --export "$E2E_DIR/PIPE.LAP" >"$E2E_DIR/out.csv" 2>"$E2E_DIR/err"
    code=$?
    check "$name a FIFO: exit code 1 (not a hang)" [ $code = 1 ]
    check "$name a FIFO: a message" grep -q "PIPE.LAP: not a regular file" "$E2E_DIR/err"
    rm -f "$E2E_DIR/PIPE.LAP"

    "$prog" --export >/dev/null 2>"$E2E_DIR/err"
    code=$?
    check "$name --export without a file: exit code 1" [ $code = 1 ]
    check "$name --export without a file: says what is missing" grep -q -- "--export needs a lap or split record file" "$E2E_DIR/err"
done
finish
