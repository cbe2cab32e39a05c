#!/usr/bin/env bash
# Printing through a real print spooler: a scheduler of this test's own (on a
# socket in the test directory) with a PDF printer; F6 on the Calibrate screen,
# then F7 with TPX_PRINTER='|lp -d PDF'; the printed PDF's text holds the
# screen's rows, box drawing included.
#
# Needs cups, printer-driver-cups-pdf and poppler-utils (./dev test installs
# them) and root, since the PDF printer's backend runs only as root; where the
# scheduler cannot start, the test says why and is skipped (exit code 77).
. "$(dirname "$0")/lib.sh"

prog=$1
SKIP=77
skip() {
    echo "skip: $*"
    exit $SKIP
}

PATH=$PATH:/usr/sbin:/sbin
for tool in cupsd lpadmin lp lpstat pdftotext; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (./dev test installs cups, printer-driver-cups-pdf and poppler-utils)"
done
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
[ -f "$ppd" ] || skip "no PDF printer driver ($ppd; package printer-driver-cups-pdf)"
[ "$(id -u)" -eq 0 ] || skip "the PDF printer's backend runs only under a scheduler started as root"

# The PDF printer writes into the PDF folder of the job's user.
pdf_dir="$(getent passwd "$(id -un)" | cut -d: -f6)/PDF"
mkdir -p "$pdf_dir"
before="$E2E_DIR/pdfs-before"
ls "$pdf_dir" >"$before" 2>/dev/null

# ---- the scheduler ----------------------------------------------------------------
cups="$E2E_DIR/cups"
mkdir -p "$cups/etc" "$cups/spool/tmp" "$cups/cache" "$cups/state" "$cups/log"
# Filters run as the scheduler's unprivileged user: the folders must be open to it.
chmod 755 "$E2E_DIR" "$cups" "$cups/etc" "$cups/log"
cat >"$cups/etc/cups-files.conf" <<CONF
ServerRoot $cups/etc
RequestRoot $cups/spool
TempDir $cups/spool/tmp
CacheDir $cups/cache
StateDir $cups/state
ErrorLog $cups/log/error_log
AccessLog $cups/log/access_log
PageLog $cups/log/page_log
Printcap $cups/printcap
SystemGroup root
CONF
cat >"$cups/etc/cupsd.conf" <<CONF
Listen $cups/cups.sock
LogLevel info
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
export CUPS_SERVER="$cups/cups.sock"
cupsd -f -c "$cups/etc/cupsd.conf" -s "$cups/etc/cups-files.conf" >"$cups/log/stdout" 2>&1 &
cupsd_pid=$!
new_pdf=""
cleanup() {
    kill "$cupsd_pid" 2>/dev/null && wait "$cupsd_pid" 2>/dev/null
    [ -n "$new_pdf" ] && rm -f "$pdf_dir/$new_pdf"
    tmux -L "$E2E_SOCKET" kill-server 2>/dev/null
    rm -rf "$E2E_DIR" 2>/dev/null || true
}
trap cleanup EXIT

scheduler_up() { lpstat -r 2>/dev/null | grep -q 'is running'; }
for i in $(seq 1 100); do
    scheduler_up && break
    kill -0 "$cupsd_pid" 2>/dev/null || break
    sleep 0.1
done
if ! scheduler_up; then
    echo "---- scheduler log ----"
    tail -n 20 "$cups/log/stdout" "$cups/log/error_log" 2>/dev/null
    skip "the print scheduler could not start here"
fi
# The Cairo renderer keeps the text layer (characters, not outlines) in the PDF.
add_printer() { lpadmin -p PDF -v cups-pdf:/ -P "$ppd" -o pdftops-renderer-default=pdftocairo -E 2>/dev/null; }
check "a PDF printer is added" add_printer
check "the PDF printer is ready" eval 'lpstat -p PDF >/dev/null'

# ---- the program prints through lp ------------------------------------------------------
data="$E2E_DIR/data"
mkdir -p "$data"
head -c 64 /dev/zero >"$data/TPX16.CAL"
start_shell 80 25
keys "CUPS_SERVER=$CUPS_SERVER TPX_PRINTER='|lp -d PDF' TPX_DATA_DIR=$data $prog; echo EXIT=\$?" Enter
check "main screen" wait_for 'Computer Chronograph' 10
keys Down
check "Calibrate" wait_for 'Calibrate provides three levels' 5
keys F6
for i in $(seq 1 100); do [ -s "$data/TPX16.PRN" ] && break; sleep 0.05; done
keys F7
for i in $(seq 1 400); do [ ! -e "$data/TPX16.PRN" ] && break; sleep 0.05; done
check "F7 prints and deletes TPX16.PRN" test ! -e "$data/TPX16.PRN"
keys Escape
# At the end the program closes lp's input, which submits the job.
check "the program ends" wait_for 'EXIT=0' 20

# ---- the printed PDF -----------------------------------------------------------------
find_pdf() {
    new_pdf=$(ls "$pdf_dir" 2>/dev/null | grep -vxF -f "$before" | grep '\.pdf$' | head -n 1)
    [ -n "$new_pdf" ] && [ -z "$(lpstat -o 2>/dev/null)" ]
}
for i in $(seq 1 600); do find_pdf && break; sleep 0.1; done
check "the job reaches the PDF printer" find_pdf
text="$E2E_DIR/printed.txt"
[ -n "$new_pdf" ] && pdftotext -layout "$pdf_dir/$new_pdf" "$text" 2>/dev/null
check "the PDF holds the screen's text" grep -q 'Calibrate provides three levels of calibration: Low,' "$text"
check "... the rows below it" grep -q 'precision level be run for at least 24 hours.' "$text"
check "... the menu with its markers as > and <" grep -q -E '> Calibrate +<' "$text"
check "... and the box drawing" grep -q '╔════' "$text"
if [ $E2E_FAILED -ne 0 ]; then
    echo "---- scheduler log ----"
    tail -n 30 "$cups/log/error_log" 2>/dev/null
    echo "---- printed text ----"
    head -n 40 "$text" 2>/dev/null
fi
finish
