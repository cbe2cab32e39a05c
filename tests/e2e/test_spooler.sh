#!/usr/bin/env bash
# Printing through a real print spooler: a scheduler of this test's own (on a
# socket in the test directory) with a PDF printer; F6 on the Calibrate screen,
# then F7 with TPX_PRINTER='|lp -d PDF'; the printed PDF's text holds the
# screen's rows, box drawing included. One print is one job: the two-page lap
# report of F8 under /P, its pause longer than the idle time, is one PDF of
# two pages, and two Print Screens are two PDFs.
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
# The PDFs of this run are those written after this stamp: the printer names
# them after the job's number, which a scheduler of its own starts at 1 each
# run, so a name alone may be one an earlier run left.
since="$E2E_DIR/pdfs-since"
touch "$since"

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
retrying_timeouts 20 test ! -e "$data/TPX16.PRN"
check "F7 prints and deletes TPX16.PRN" test ! -e "$data/TPX16.PRN"
keys Escape
# At the end the program closes lp's input, which submits the job.
check "the program ends" wait_for 'EXIT=0' 20

# ---- the printed PDF -----------------------------------------------------------------
new_pdfs() { find "$pdf_dir" -maxdepth 1 -name '*.pdf' -newer "$since" -printf '%f\n' 2>/dev/null; }
# pdfs_done N: N new PDFs and no job left in the queue.
pdfs_done() { [ "$(new_pdfs | wc -l)" -ge "$1" ] && [ -z "$(lpstat -o 2>/dev/null)" ]; }
find_pdf() {
    new_pdf=$(new_pdfs | head -n 1)
    pdfs_done 1
}
for i in $(seq 1 600); do find_pdf && break; sleep 0.1; done
check "the job reaches the PDF printer" find_pdf
text="$E2E_DIR/printed.txt"
[ -n "$new_pdf" ] && pdftotext -layout "$pdf_dir/$new_pdf" "$text" 2>/dev/null
check "the PDF holds the screen's text" grep -q 'Calibrate provides three levels of calibration: Low,' "$text"
check "... the rows below it" grep -q 'precision level be run for at least 24 hours.' "$text"
check "... the menu with its markers as > and <" grep -q -E '> Calibrate +<' "$text"
check "... and the box drawing" grep -q '╔════' "$text"
# ---- one print is one job ----------------------------------------------------------------
# The two-page lap report of F8 under /P (a pause between its pages longer
# than any idle rule), then two Print Screens: three jobs, three PDFs.
[ -n "$new_pdf" ] && rm -f "$pdf_dir/$new_pdf"
new_pdf=""
fixtures="$(cd "$(dirname "$0")/../fixtures" && pwd)"
cp "$fixtures/lap_low_91.lap" "$data/TPX16.LAP"
keys "clear; CUPS_SERVER=$CUPS_SERVER TPX_PRINTER='|lp -d PDF' TPX_DATA_DIR=$data $prog /P; echo EXIT=\$?" Enter
check "main screen with /P" wait_for 'Computer Chronograph' 10
for item in 'Calibrate  ◄' 'Up Timer  ◄' 'Down Timer ◄' 'Lap Timer  ◄'; do
    keys Down
    check "$item selected" wait_for "$item" 5
done
keys F8
check "the pause after the first page" wait_for 'Printing Paused\.' 10
# The pause outlasts the time after which output outside a job would end.
for i in $(seq 1 80); do sleep 0.05; done
keys c
check "F8 prints and deletes TPX16.LAP" retrying_timeouts 20 test ! -e "$data/TPX16.LAP"
check "the report is one PDF" eval 'for i in $(seq 1 600); do pdfs_done 1 && break; sleep 0.1; done; pdfs_done 1'
# The second Print Screen as soon as the first is a job of the scheduler's,
# well within the time after which output outside a job would end.
jobs_seen() { [ "$(lpstat -W all -o 2>/dev/null | wc -l)" -ge "$1" ]; }
known=$(lpstat -W all -o 2>/dev/null | wc -l)
keys F12
check "the first Print Screen is a job" retrying_timeouts 10 jobs_seen $((known + 1))
# Print Screen is refused while one still prints, and the first prints until
# its lp has exited, a moment after the scheduler lists its job: the second
# goes once lp is gone, and again only if the scheduler has not seen it.
second_print_screen() {
    local try i
    for try in 1 2 3; do
        for i in $(seq 1 100); do pgrep -x lp >/dev/null || break; sleep 0.05; done
        keys F12
        retrying_timeouts 3 jobs_seen $((known + 2)) && return 0
    done
    return 1
}
check "the second is another" second_print_screen
check "two PDFs for them" eval 'for i in $(seq 1 600); do pdfs_done 3 && break; sleep 0.1; done; pdfs_done 3'
keys Escape
check "the program ends" wait_for 'EXIT=0' 20
pages() { pdfinfo "$pdf_dir/$1" 2>/dev/null | awk '/^Pages:/ { print $2 }'; }
check "three PDFs in all" test "$(new_pdfs | wc -l)" -eq 3
report_pdf="" screens=0
for f in $(new_pdfs); do
    if pdftotext -layout "$pdf_dir/$f" - 2>/dev/null | grep -q -E 'Lap +Timer +Page'; then report_pdf=$f
    elif pdftotext -layout "$pdf_dir/$f" - 2>/dev/null | grep -q 'The Lap Timer operates'; then screens=$((screens + 1)); fi
done
check "the lap report's PDF has its two pages" test "$(pages "$report_pdf")" = 2
check "... page 2 of 2 with lap 91" eval 'pdftotext -layout "$pdf_dir/$report_pdf" - | grep -q -E "Page +2 +of +2"'
check "each Print Screen is a PDF of its own" test "$screens" -eq 2
for f in $(new_pdfs); do rm -f "$pdf_dir/$f"; done

if [ $E2E_FAILED -ne 0 ]; then
    echo "---- scheduler log ----"
    tail -n 30 "$cups/log/error_log" 2>/dev/null
    echo "---- printed text ----"
    head -n 40 "$text" 2>/dev/null
fi
finish
