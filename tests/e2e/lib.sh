# Helpers for end-to-end tests: the real binaries in a real terminal (tmux).
# Every wait polls the pane with a deadline, so a test can fail but never hang.
set -u

E2E_SOCKET="tpx-e2e-$$-0"
E2E_STARTS=0
E2E_FAILED=0
E2E_DIR=$(mktemp -d)
trap 'tmux -L "$E2E_SOCKET" kill-server 2>/dev/null; rm -rf "$E2E_DIR" 2>/dev/null || true' EXIT

tm() { tmux -L "$E2E_SOCKET" "$@"; }

# start_shell WIDTH HEIGHT: a pane running a plain shell in the test directory.
start_shell() {
    # A fresh server each time: a server still shutting down cannot be reused.
    tm kill-server 2>/dev/null || true
    E2E_STARTS=$((E2E_STARTS + 1))
    E2E_SOCKET="tpx-e2e-$$-$E2E_STARTS"
    tm -f /dev/null new-session -d -s t -x "$1" -y "$2" \
        "env -i PATH=/usr/bin:/bin HOME=$E2E_DIR TERM=tmux-256color LANG=C.UTF-8 PS1='$ ' bash --norc --noprofile"
    tm set-option -g status off >/dev/null
    tm resize-window -t t -x "$1" -y "$2" 2>/dev/null || true
    wait_for '\$' 5 || { echo "shell did not start"; exit 1; }
}

screen() { tm capture-pane -p -t t; }

# wait_for REGEX [SECONDS]: true once the pane shows REGEX.
wait_for() {
    local pattern=$1 limit=${2:-10} i=0
    local tries=$((limit * 20))
    while [ $i -lt $tries ]; do
        if screen | grep -q -E -- "$pattern"; then return 0; fi
        sleep 0.05
        i=$((i + 1))
    done
    return 1
}

# wait_gone REGEX [SECONDS]: true once the pane no longer shows REGEX.
wait_gone() {
    local pattern=$1 limit=${2:-10} i=0
    local tries=$((limit * 20))
    while [ $i -lt $tries ]; do
        if ! screen | grep -q -E -- "$pattern"; then return 0; fi
        sleep 0.05
        i=$((i + 1))
    done
    return 1
}

keys() { tm send-keys -t t "$@"; }
raw() { tm send-keys -t t -H "$@"; }

# An X10 mouse report: button (0 press left, 3 release), 0-based column, row.
mouse_x10() {
    local b=$1 col=$2 row=$3
    raw 1b 5b 4d "$(printf '%02x' $((32 + b)))" "$(printf '%02x' $((33 + col)))" "$(printf '%02x' $((33 + row)))"
}

check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok   $what"
    else
        echo "FAIL $what"
        echo "---- screen ----"
        screen
        echo "----------------"
        E2E_FAILED=1
    fi
}

pane_flag() { tm display-message -p -t t "#{$1}"; }

finish() { exit $E2E_FAILED; }
