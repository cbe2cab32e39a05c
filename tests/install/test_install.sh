#!/usr/bin/env bash
# Installing and packaging: cmake --install into a temporary prefix (the
# files, the installed programs' --version, both manual pages read by man
# without a warning and in step with --help and the README), then the Debian
# package (its control data, its contents, its programs).
#   test_install.sh BUILD_DIR VERSION
set -u
build=$1
version=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0

check() {
    local what=$1
    shift
    if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failed=1; fi
}
has_line() { grep -q -x -F -- "$2" "$1"; }
has_text() { grep -q -F -- "$2" "$1"; }

# ---- cmake --install -------------------------------------------------------
prefix=$dir/prefix
if ! cmake --install "$build" --prefix "$prefix" >"$dir/install.log" 2>&1; then
    cat "$dir/install.log"
    echo "FAIL cmake --install"
    exit 1
fi
for f in bin/tpx16 bin/tpx32; do
    check "$f is installed and runs" test -x "$prefix/$f"
done
for f in share/man/man1/tpx16.1.gz share/man/man1/tpx32.1.gz \
         share/doc/temporix/README.md share/doc/temporix/copyright share/doc/temporix/changelog.gz; do
    check "$f is installed" test -s "$prefix/$f"
done
check "tpx32's page is a link to tpx16's" test "$(readlink "$prefix/share/man/man1/tpx32.1.gz")" = tpx16.1.gz

# The licence: the copyright file in the machine-readable format, naming the
# licence of LICENSE (MIT, which that format calls Expat) and carrying its
# text word for word.
copyright=$prefix/share/doc/temporix/copyright
check "the copyright file is machine-readable" \
    has_line "$copyright" "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
check "the copyright file's files are the Temporix developers'" has_line "$copyright" "Copyright: 2026 the Temporix developers"
check "the copyright file names the licence" has_line "$copyright" "License: Expat"
check "LICENSE is the MIT licence of the Temporix developers" \
    bash -c "head -n 3 '$(dirname "$0")/../../LICENSE' | tr '\n' ' ' | grep -q -x -F 'MIT License  Copyright (c) 2026 the Temporix developers '"
check "the copyright file carries the licence's text" \
    bash -c "diff <(sed -n '/^Permission/,\$p' '$(dirname "$0")/../../LICENSE') <(sed -n '/^License: Expat\$/,\$p' '$copyright' | sed '1d; /^ Permission/,\$!d; s/^ //; s/^\.\$//')"

# says_version PROGRAM: its --version names it and this version.
says_version() { test "$(LANG=C.UTF-8 "$1" --version)" = "Temporix ◄► ${1##*tpx} (tpx${1##*tpx}) $version"; }
for prog in tpx16 tpx32; do
    check "installed $prog --version says $version" says_version "$prefix/bin/$prog"
done

check "the installed tpx16 keeps its data in \$XDG_DATA_HOME/temporix" \
    bash -c "env -u TPX_DATA_DIR XDG_DATA_HOME='$dir/xdg' '$prefix/bin/tpx16' --help | grep -q -F 'Here: $dir/xdg/temporix'"

# The pages as a reader gets them; man in the C locale gives plain ASCII.
page=$dir/tpx16.txt
for prog in tpx16 tpx32; do
    for locale in C C.UTF-8; do
        LC_ALL=$locale MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$prog.1.gz" \
            >"$dir/$prog.$locale.txt" 2>"$dir/$prog.$locale.err"
        check "man --warnings -l $prog.1.gz in $locale: no warnings" test ! -s "$dir/$prog.$locale.err"
        [ -s "$dir/$prog.$locale.err" ] && cat "$dir/$prog.$locale.err"
    done
    check "man -l $prog.1.gz shows the page" has_text "$dir/$prog.C.txt" "tpx16, tpx32 - a full-screen computer chronograph"
done
cp "$dir/tpx16.C.txt" "$page"
check "the page carries version $version" grep -q -E "^Temporix $version +[0-9]{4}-[0-9]{2}-[0-9]{2} +TPX16\(1\)$" "$page"
check "man finds tpx32 in section 1 of the prefix" \
    bash -c "LC_ALL=C MANPAGER=cat man -M '$prefix/share/man' 1 tpx32 | grep -q -F 'tpx16, tpx32 - a full-screen'"

# section NAME: the rendered text of one section of the page.
section() { awk -v s="$1" '/^[A-Z]/ { on = ($0 == s) } on' "$page"; }
# readme_cells HEADING: the first cells of the rows of the README's tables
# under "## HEADING" (the row above a |---| line is a header).
readme_cells() {
    awk -v h="## $1" '
        /^## / { on = ($0 == h); next }
        !on { next }
        /^\|[-| :]+\|$/ { held = ""; next }
        { if (held != "") print held; held = "" }
        /^\|/ { held = $0 }
        END { if (held != "") print held }
    ' "$prefix/share/doc/temporix/README.md" | sed -E 's/^\| *([^|]*[^| ]) *\|.*/\1/'
}
section KEYS >"$dir/keys.txt"
while IFS= read -r key; do
    check "the page's KEYS list the README's key \"$key\"" has_text "$dir/keys.txt" "$key"
done < <(readme_cells Keys)
section "EXIT STATUS" >"$dir/exit.txt"
while IFS= read -r code; do
    check "the page's EXIT STATUS lists the README's code \"$code\"" has_text "$dir/exit.txt" "$code"
done < <(readme_cells "Exit codes")
section ENVIRONMENT >"$dir/env.txt"
for var in $("$prefix/bin/tpx16" --help | grep -o -E 'TPX_[A-Z_]+' | sort -u); do
    check "the page's ENVIRONMENT names $var of --help" grep -q -x -E " +$var" "$dir/env.txt"
done

# ---- the Debian package ----------------------------------------------------
if ! cpack --config "$build/CPackConfig.cmake" -B "$dir/pkg" >"$dir/cpack.log" 2>&1; then
    cat "$dir/cpack.log"
    echo "FAIL cpack"
    exit 1
fi
arch=$(dpkg --print-architecture)
deb=$dir/pkg/temporix_${version}_$arch.deb
check "the package is temporix_${version}_$arch.deb" test -s "$deb"
dpkg-deb --info "$deb" | sed 's/^ //' >"$dir/info.txt"
for field in "Package: temporix" "Version: $version" "Architecture: $arch" "Section: utils" \
             "Recommends: libpulse0"; do
    check "dpkg-deb --info: $field" has_line "$dir/info.txt" "$field"
done
sed -n 's/^Depends: //p' "$dir/info.txt" | tr ',' '\n' | sed -E 's/^ +//; s/ .*//' >"$dir/depends.txt"
for lib in libc6 libtinfo6 libstdc++6 libmicrohttpd12; do
    check "dpkg-deb --info: Depends names $lib" has_line "$dir/depends.txt" "$lib"
done
check "dpkg-deb --info: a Maintainer and a description" \
    grep -q -E '^Maintainer: .+ <.+@.+>$' "$dir/info.txt"
check "dpkg-deb --info: the description says what it is" \
    has_line "$dir/info.txt" "Description: full-screen computer chronograph for the terminal"

dpkg-deb --contents "$deb" >"$dir/contents.txt"
awk '{ path = $6; for (i = 7; i <= NF; i++) path = path " " $i; print $1, $2, path }' "$dir/contents.txt" >"$dir/files.txt"
for entry in "-rwxr-xr-x root/root ./usr/bin/tpx16" \
             "-rwxr-xr-x root/root ./usr/bin/tpx32" \
             "-rw-r--r-- root/root ./usr/share/man/man1/tpx16.1.gz" \
             "lrwxrwxrwx root/root ./usr/share/man/man1/tpx32.1.gz -> tpx16.1.gz" \
             "-rw-r--r-- root/root ./usr/share/doc/temporix/README.md" \
             "-rw-r--r-- root/root ./usr/share/doc/temporix/copyright" \
             "-rw-r--r-- root/root ./usr/share/doc/temporix/changelog.gz"; do
    check "dpkg-deb --contents: $entry" has_line "$dir/files.txt" "$entry"
done
check "dpkg-deb --contents: everything under /usr, owned by root" \
    test -z "$(awk '$2 != "root/root" || $3 !~ /^\.\/(usr\/.*)?$/' "$dir/files.txt")"

dpkg-deb -x "$deb" "$dir/root"
for prog in tpx16 tpx32; do
    check "the package's $prog is stripped" bash -c "file -L '$dir/root/usr/bin/$prog' | grep -q ', stripped'"
    check "the package's $prog --version says $version" says_version "$dir/root/usr/bin/$prog"
done
check "the package carries the licence in its copyright file" cmp -s "$copyright" "$dir/root/usr/share/doc/temporix/copyright"
check "the package's changelog is of version $version" \
    bash -c "zcat '$dir/root/usr/share/doc/temporix/changelog.gz' | head -n 1 | grep -q -x -F 'temporix ($version) unstable; urgency=medium'"

if [ $failed -ne 0 ]; then
    echo "---- dpkg-deb --info ----"; cat "$dir/info.txt"
    echo "---- dpkg-deb --contents ----"; cat "$dir/contents.txt"
fi
exit $failed
