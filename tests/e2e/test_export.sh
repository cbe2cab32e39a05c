#!/usr/bin/env bash
# --export of both programs: the record fixtures give their CSV byte for
# byte and stay as they were; a truncated and a random file give a message
# and exit code 1 (not a crash, not silence); no file name is a usage error.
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

    "$prog" --export >/dev/null 2>"$E2E_DIR/err"
    code=$?
    check "$name --export without a file: exit code 1" [ $code = 1 ]
    check "$name --export without a file: says what is missing" grep -q -- "--export needs a lap or split record file" "$E2E_DIR/err"
done
finish
