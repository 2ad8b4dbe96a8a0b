#!/usr/bin/env bash
# Installs zorva into a temporary prefix and checks what lands there, the validators, and the
# Debian package's contents; as root on CI it also installs the package and starts the game.
# Usage: check.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(readlink -f "$1")
source=$(readlink -f "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

prefix="$work/prefix with space"
cmake --install "$build" --prefix "$prefix" > /dev/null
expected="bin/zorva
lib/zorva/dico.txt
lib/zorva/zorva
share/applications/org.zorva.Zorva.desktop
share/icons/hicolor/128x128/apps/zorva.png
share/icons/hicolor/256x256/apps/zorva.png
share/icons/hicolor/32x32/apps/zorva.png
share/icons/hicolor/64x64/apps/zorva.png
share/icons/hicolor/scalable/apps/zorva.svg
share/man/man6/zorva.6
share/metainfo/org.zorva.Zorva.metainfo.xml"
actual=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
[[ "$actual" == "$(LC_ALL=C sort <<< "$expected")" ]] || fail "installed files: $actual"
[[ -L "$prefix/bin/zorva" && "$(readlink "$prefix/bin/zorva")" == "../lib/zorva/zorva" ]] ||
  fail "bin/zorva is not a relative link to the program"
cmp -s "$prefix/lib/zorva/dico.txt" "$source/data/dico.txt" || fail "word list differs"
for size in 32 64 128 256; do
  file "$prefix/share/icons/hicolor/${size}x$size/apps/zorva.png" | grep -q "$size x $size" ||
    fail "icon $size is not $size pixels"
done
echo "install into a prefix: ok"

# Installing again keeps the player's words.
printf ' 10,MIENS,,,,,,,,,,\r\n' > "$prefix/lib/zorva/dico.txt"
cmake --install "$build" --prefix "$prefix" > /dev/null
[[ "$(cat "$prefix/lib/zorva/dico.txt")" == $' 10,MIENS,,,,,,,,,,\r' ]] || fail "dico.txt overwritten"
echo "second install keeps dico.txt: ok"

desktop-file-validate "$prefix/share/applications/org.zorva.Zorva.desktop"
echo "desktop-file-validate: clean"
appstreamcli validate --no-net --explain "$prefix/share/metainfo/org.zorva.Zorva.metainfo.xml"
echo "appstreamcli validate --no-net: clean"
man -l "$prefix/share/man/man6/zorva.6" > /dev/null 2>&1 || fail "manual page does not format"

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" > /dev/null)
deb=$(ls "$work"/package/zorva_*.deb)
listing=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sed 's|^\./||' | LC_ALL=C sort)
[[ "$listing" == "$(sed 's|^|usr/|' <<< "$expected" | LC_ALL=C sort)" ]] || fail "package files: $listing"
depends=$(dpkg-deb -f "$deb" Depends)
grep -q libqt6widgets6 <<< "$depends" || fail "package does not depend on Qt 6 Widgets: $depends"
grep -q qt6-qpa-plugins <<< "$depends" || fail "package does not depend on the Qt platform plugins"
echo "package $(basename "$deb"): files and dependencies ok ($depends)"

if [[ $(id -u) -eq 0 && "${CI:-}" == "true" ]] && ! dpkg -s zorva > /dev/null 2>&1; then
  dpkg -i "$deb" > /dev/null
  trap 'dpkg -r zorva > /dev/null 2>&1 || true; rm -rf "$work"' EXIT
  xvfb-run -a bash -c '
    zorva & pid=$!
    xdotool search --sync --onlyvisible --name "LE JEU DU ZORVA v 2.00" > /dev/null
    kill $pid' || fail "the installed game did not show its window"
  echo "dpkg -i, then zorva shows its window: ok"
fi
echo "1 passed, 0 failed"
