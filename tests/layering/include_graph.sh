#!/bin/bash
# The folders of src/ as floors: prints which folder includes which (with
# the number of includes), and fails when a folder includes one that is not
# below it, when two folders include each other in a loop, or when a folder
# has no floor here. The composition root (main16.cpp, main32.cpp,
# program.h) puts everything together and is left out.
#
# Usage: tests/layering/include_graph.sh [SRC_DIR]
set -u
src=${1:-$(dirname "$0")/../../src}
cd "$src" || exit 2

# Top floor first. A new folder gets its place here.
FLOORS=(shell timers calibration dates print help ui core timing clock text base platform)

floor_of() {
    local i
    for i in "${!FLOORS[@]}"; do
        [[ ${FLOORS[$i]} == "$1" ]] && { echo "$i"; return; }
    done
    echo -1
}

edges=$(find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||' | sort | while read -r f; do
    case $f in main16.cpp | main32.cpp | program.h) continue ;; esac
    from=${f%%/*}
    [[ $from == "$f" ]] && continue
    sed -n 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z0-9_]*\)/.*|\1|p' "$f" | sort -u | while read -r to; do
        [[ $to != "$from" ]] && echo "$from $to $f"
    done
done)

status=0
echo "Folder include graph of src/ (top floor first; count of files that include):"
for from in "${FLOORS[@]}"; do
    line=$(awk -v f="$from" '$1 == f { print $2 }' <<<"$edges" | sort | uniq -c | awk '{ printf " %s(%s)", $2, $1 }')
    echo "  $from ->${line:- (nothing)}"
done

for folder in $(find . -mindepth 1 -maxdepth 1 -type d | sed 's|^\./||' | sort); do
    if [[ $(floor_of "$folder") -lt 0 ]]; then
        echo "FAIL: src/$folder has no floor in $0"
        status=1
    fi
done

while read -r from to file; do
    [[ -z $from ]] && continue
    a=$(floor_of "$from")
    b=$(floor_of "$to")
    if [[ $a -lt 0 || $b -lt 0 ]]; then
        continue  # reported above
    elif [[ $b -le $a ]]; then
        echo "FAIL: upward include: src/$file includes $to/ ($to is not below $from)"
        status=1
    fi
done <<<"$edges"

# A loop of folders, whatever the floors say: tsort reports one.
if ! awk '{ print $1, $2 }' <<<"$edges" | sort -u | tsort >/dev/null 2>/tmp/include_graph.$$; then
    echo "FAIL: the folders include each other in a loop:"
    sed 's/^/  /' /tmp/include_graph.$$
    status=1
fi
rm -f /tmp/include_graph.$$

if [[ $status -eq 0 ]]; then
    echo "No upward include and no loop: floors from the top: ${FLOORS[*]}"
fi
exit $status
