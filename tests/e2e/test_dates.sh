#!/usr/bin/env bash
# The date calculator in a real terminal: Delta between two dates set on the
# pad; the calendar, PgUp and H for the next year's holiday list; a mouse
# hold on a stepping bar of the calendar repeats.
. "$(dirname "$0")/lib.sh"

prog=$1
data="$E2E_DIR/data"
mkdir -p "$data"
head -c 64 /dev/zero >"$data/TPX16.CAL"

start_shell 80 25
keys "TPX_DATA_DIR=$data $prog; echo EXIT=\$?" Enter
check "main screen" wait_for 'Computer Chronograph' 10
keys Up Up Up
check "the Dates screen" wait_for 'Julian Day Number \(Noon\):' 5

# Delta: Date No. 1 a year before today (28 February for a 29th), Date No. 2 today.
today=$(date +%Y-%m-%d)
if [ "$(date +%m-%d)" = 02-29 ]; then first="$(( $(date +%Y) - 1 ))-02-28"; else first="$(( $(date +%Y) - 1 ))-$(date +%m-%d)"; fi
expected=$(( ( $(date -u -d "$today" +%s) - $(date -u -d "$first" +%s) ) / 86400 ))
keys d
check "the Delta dialog" wait_for 'Date No\. 2' 5
[ "$(date +%m-%d)" = 02-29 ] && keys Down
keys Right Right Down Enter
check "Delta shows $expected days" wait_for "Days Between Dates *: *$expected( |$)" 5
keys Escape
check "back on the Dates screen" wait_for 'Current Date:' 5

year=$(date +%Y)
keys c
check "the month calendar" wait_for "SUN . MON . TUE" 5
keys PageUp
check "PgUp shows the next year" wait_for "$((year + 1))" 5
keys h
check "the holiday list of the next year" wait_for "HOLIDAYS ETC\. FOR THE YEAR $((year + 1))" 5
check "with New Year's Day" wait_for "New Year's Day" 2
keys Enter
check "the list closes" wait_gone 'HOLIDAYS ETC\.' 5

# Hold the left button on "  MONTH > " (screen row 21, columns 33 to 42).
# The month steps within its year, so the steps are counted modulo 12.
month_index() {
    local m names=(JANUARY FEBRUARY MARCH APRIL MAY JUNE JULY AUGUST SEPTEMBER OCTOBER NOVEMBER DECEMBER) i
    m=$(screen | sed -n '4p' | grep -oE '(JANUARY|FEBRUARY|MARCH|APRIL|MAY|JUNE|JULY|AUGUST|SEPTEMBER|OCTOBER|NOVEMBER|DECEMBER)' | head -1)
    for i in "${!names[@]}"; do [ "${names[$i]}" = "$m" ] && echo "$i"; done
}
before=$(month_index)
mouse_x10 0 36 21
# The hold lasts 0.8 s of the user's time (the first repeat after about half
# a second, then about 20 a second), then the button is released.
sleep 0.8
mouse_x10 3 36 21
wait_for 'MONTH >' 2
after=$(month_index)
steps=$(( (after - before + 12) % 12 ))
check "holding MONTH > repeats ($steps steps)" [ "$steps" -ge 2 ]
keys q
check "the calendar closes" wait_gone 'SUN . MON . TUE' 5
check "on the Dates screen" wait_for 'Current Date:' 5
keys Escape
check "the program ends normally" wait_for 'EXIT=0' 10
finish
