#!/usr/bin/env bash
# The overlay page's HTTP library is loaded only when TPX_OVERLAY asks for
# the server: without the setting neither it nor its TLS libraries are
# mapped, and the program starts even where the library cannot be loaded;
# with the setting the library is mapped, and one that cannot be loaded is
# one line on standard error naming the setting, exit code 1, nothing drawn.
. "$(dirname "$0")/lib.sh"

# A file where the dynamic loader looks first that is no library at all.
bad="$E2E_DIR/badlib"
mkdir -p "$bad"
printf 'not a library\n' >"$bad/libmicrohttpd.so.12"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# mapped: the shared objects the program in the pane has mapped now.
mapped() {
    local pid
    pid=$(pgrep -P "$(pane_flag pane_pid)" | head -1)
    [ -n "$pid" ] && awk '$6 ~ /\.so/ { print $6 }' "/proc/$pid/maps" | sort -u
}

for prog in "$@"; do
    name=$(basename "$prog")
    data="$E2E_DIR/$name"
    mkdir -p "$data"
    calibration_file "$data/$(echo "$name" | tr a-z A-Z).CAL"

    start_shell 80 25
    keys "TPX_DATA_DIR=$data $prog; echo EXIT=\$?" Enter
    check "$name: main screen without TPX_OVERLAY" wait_for 'Computer Chronograph' 10
    mapped >"$E2E_DIR/maps"
    check "$name: the program's libraries are listed" grep -q 'libc\.so' "$E2E_DIR/maps"
    check "$name: without TPX_OVERLAY no HTTP library is mapped" bash -c "! grep -q microhttpd '$E2E_DIR/maps'"
    check "$name: ... nor a TLS library" bash -c "! grep -q gnutls '$E2E_DIR/maps'"
    keys Escape
    check "$name: ends normally" wait_for 'EXIT=0' 10

    keys "clear; TPX_DATA_DIR=$data TPX_OVERLAY=$port $prog; echo EXIT=\$?" Enter
    check "$name: main screen with TPX_OVERLAY" wait_for 'Computer Chronograph' 10
    mapped >"$E2E_DIR/maps"
    check "$name: with TPX_OVERLAY the HTTP library is mapped" grep -q 'libmicrohttpd\.so\.12' "$E2E_DIR/maps"
    keys Escape
    check "$name: ends normally with the server" wait_for 'EXIT=0' 10

    keys "clear; LD_LIBRARY_PATH=$bad TPX_DATA_DIR=$data $prog; echo EXIT=\$?" Enter
    check "$name: starts where the HTTP library cannot be loaded" wait_for 'Computer Chronograph' 10
    keys Escape
    check "$name: ... and ends normally" wait_for 'EXIT=0' 10

    err="$E2E_DIR/$name.err"
    keys "clear; LD_LIBRARY_PATH=$bad TPX_DATA_DIR=$data TPX_OVERLAY=$port $prog 2>$err; echo EXIT=\$?" Enter
    check "$name: with TPX_OVERLAY a library that cannot be loaded ends with 1" wait_for 'EXIT=1' 10
    check "$name: ... nothing drawn" bash -c "! grep -q Chronograph <<<\"\$(tmux -L '$E2E_SOCKET' capture-pane -p -t t)\""
    check "$name: ... one line on standard error" [ "$(wc -l <"$err")" -eq 1 ]
    check "$name: ... naming the setting and the library ($(cat "$err"))" \
        grep -q -E "^$name: TPX_OVERLAY: cannot load the HTTP library: .*libmicrohttpd\.so\.12: " "$err"
done
finish
