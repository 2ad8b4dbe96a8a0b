#!/usr/bin/env bash
# Installs zorva into a temporary prefix and checks what lands there, and the validators. Then it
# builds the Debian source and binary packages with dpkg-buildpackage from a copy of the sources,
# and checks the package's contents, lintian's verdict on the whole upload, the program's
# hardening, and that a second build from the source package, in another folder and later, gives
# the same bytes. As root on CI (CI=true) it also installs the package, runs the autopkgtest's
# tests on it, and two players who are not root play it: a word one adds survives a reinstall and
# the other does not see it. Everything it makes (users, homes, the installed package) goes at the
# end.
# Usage: check.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(readlink -f "$1")
source=$(readlink -f "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

prefix="$work/prefix with space"
cmake --install "$build" --prefix "$prefix" > /dev/null
# No list beside the installed program: it would be taken for a portable game's list.
expected="bin/zorva
lib/zorva/zorva
share/applications/org.zorva.Zorva.desktop
share/icons/hicolor/128x128/apps/zorva.png
share/icons/hicolor/256x256/apps/zorva.png
share/icons/hicolor/32x32/apps/zorva.png
share/icons/hicolor/64x64/apps/zorva.png
share/icons/hicolor/scalable/apps/zorva.svg
share/man/man6/zorva.6
share/metainfo/org.zorva.Zorva.metainfo.xml
share/zorva/dico.txt"
actual=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
[[ "$actual" == "$(LC_ALL=C sort <<< "$expected")" ]] || fail "installed files: $actual"
[[ -L "$prefix/bin/zorva" && "$(readlink "$prefix/bin/zorva")" == "../lib/zorva/zorva" ]] ||
  fail "bin/zorva is not a relative link to the program"
cmp -s "$prefix/share/zorva/dico.txt" "$source/data/dico.txt" || fail "shipped word list differs"
[[ $(stat -c %a "$prefix/share/zorva/dico.txt") == 644 ]] || fail "shipped word list is not 0644"
for size in 32 64 128 256; do
  file "$prefix/share/icons/hicolor/${size}x$size/apps/zorva.png" | grep -q "$size x $size" ||
    fail "icon $size is not $size pixels"
done
echo "install into a prefix: ok"

# Installing again keeps the list there: with --prefix ~/.local it is the player's own list.
printf ' 10,MIENS,,,,,,,,,,\r\n' > "$prefix/share/zorva/dico.txt"
cmake --install "$build" --prefix "$prefix" > /dev/null
[[ "$(cat "$prefix/share/zorva/dico.txt")" == $' 10,MIENS,,,,,,,,,,\r' ]] || fail "dico.txt overwritten"
echo "second install keeps share/zorva/dico.txt: ok"

desktop-file-validate "$prefix/share/applications/org.zorva.Zorva.desktop"
echo "desktop-file-validate: clean"
appstreamcli validate --no-net --explain "$prefix/share/metainfo/org.zorva.Zorva.metainfo.xml"
echo "appstreamcli validate --no-net: clean"
man -l "$prefix/share/man/man6/zorva.6" > /dev/null 2>&1 || fail "manual page does not format"

# The packages, built as Debian builds them, from a copy of the sources (what git tracks, and new
# files it does not ignore), so that no build folder goes into the source package. nocheck: the
# tests have run already, and the package is the same without them (debian/rules).
if [[ -d "$source/.git" || -f "$source/.git" ]]; then
  # Whoever owns the checkout: git would refuse another owner's folder.
  files=$(cd "$source" && git -c safe.directory="$source" ls-files --cached --others \
    --exclude-standard --deduplicate)
else
  fail "$source is not a git checkout: nothing tells its sources from what builds left there"
fi
tree="$work/first/zorva"
mkdir -p "$tree"
# A file that git tracks and that was deleted meanwhile is left out.
(cd "$source" && while IFS= read -r file; do
  if [[ -e "$file" || -L "$file" ]]; then printf '%s\n' "$file"; fi
done <<< "$files" | tar -cf - --no-recursion -T -) | tar -C "$tree" -xf -
package_build() { # folder [dpkg-buildpackage options...]: builds there, its log kept on failure
  local folder=$1 start=$SECONDS
  shift
  if ! (cd "$folder" && DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" dpkg-buildpackage -us -uc \
    "$@") > "$folder.log" 2>&1; then
    tail -n 40 "$folder.log"
    fail "dpkg-buildpackage $* in $folder"
  fi
  echo "dpkg-buildpackage $* in $folder: $((SECONDS - start)) s"
}
package_build "$tree"
version=$(cd "$tree" && dpkg-parsechangelog -S Version)
[[ -f "$work/first/zorva_$version.dsc" ]] || fail "no source package zorva_$version.dsc"
deb="$work/first/zorva_${version}_$(dpkg --print-architecture).deb"
[[ -f "$deb" ]] || fail "no binary package $(basename "$deb")"
# Debian's layout: the game starts as /usr/games/zorva, and nothing goes in /usr/bin.
listing=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sed 's|^\./||' | LC_ALL=C sort)
# Besides what cmake --install puts there: the manual page compressed, Debian's papers and
# lintian's overrides.
package_expected=$(sed -e 's|^bin/zorva$|games/zorva|' -e 's|^share/man/.*|&.gz|' -e 's|^|usr/|' \
  <<< "$expected
share/doc/zorva/changelog.gz
share/doc/zorva/copyright
share/lintian/overrides/zorva" | LC_ALL=C sort)
[[ "$listing" == "$package_expected" ]] || fail "package files: $listing"
link=$(dpkg-deb -c "$deb" | awk '$6 == "./usr/games/zorva" {print $1, $7, $8}')
[[ "$link" == "lrwxrwxrwx -> ../lib/zorva/zorva" ]] || fail "/usr/games/zorva: $link"
shipped=$(dpkg-deb -c "$deb" | awk '$6 == "./usr/share/zorva/dico.txt" {print $1, $2}')
[[ "$shipped" == "-rw-r--r-- root/root" ]] || fail "package's dico.txt: $shipped"
# A plain data file, and nothing run at install or removal that could reach a player's list.
control=$(dpkg-deb -I "$deb" | awk '/^ +[0-9]+ bytes, +[0-9]+ lines/ {print $NF}' | LC_ALL=C sort | xargs)
[[ "$control" == "control md5sums" ]] || fail "package control files: $control"
unpacked="$work/unpacked"
dpkg-deb -x "$deb" "$unpacked"
program="$unpacked/usr/lib/zorva/zorva"

# Depends is dpkg-shlibdeps' work: exactly the packages of the libraries the program is linked
# with, and nothing written by hand.
depends=$(dpkg-deb -f "$deb" Depends)
from_depends=$(sed -e 's/([^)]*)//g' -e 's/,/\n/g' <<< "$depends" | tr -d ' ' | LC_ALL=C sort -u)
multiarch=$(dpkg-architecture -q DEB_HOST_MULTIARCH)
from_libraries=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' |
  while read -r library; do dpkg -S "*/$multiarch/$library" | sed 's/[:,].*//'; done |
  LC_ALL=C sort -u)
[[ -n "$from_libraries" && "$from_depends" == "$from_libraries" ]] ||
  fail "Depends: $depends; the program's libraries come from: $(xargs <<< "$from_libraries")"
# The extended description is the AppStream description, word for word.
words() { tr -s ' \n' '\n\n' | sed '/^$/d'; }
description=$(dpkg-deb -f "$deb" Description | tail -n +2 | grep -v '^ \.$' | words)
appstream=$(sed -n '/<description>/,/<\/description>/p' \
  "$prefix/share/metainfo/org.zorva.Zorva.metainfo.xml" | sed 's/<[^>]*>//g' | words)
[[ -n "$description" && "$description" == "$appstream" ]] ||
  fail "the package's description is not the AppStream text: $(dpkg-deb -f "$deb" Description)"
# The changelog's last entry is the version that CMakeLists.txt gives the program.
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' \
  "$prefix/share/metainfo/org.zorva.Zorva.metainfo.xml")
[[ "$(dpkg-deb -f "$deb" Version)" == "$release" ]] ||
  fail "the package's version $(dpkg-deb -f "$deb" Version) is not the program's, $release"
top=$(zcat "$unpacked/usr/share/doc/zorva/changelog.gz" | head -n 1)
[[ "$top" == "zorva ($version) "* ]] || fail "changelog's last entry is not $version: $top"
echo "package $(basename "$deb"): files, Depends ($depends), description and changelog ok"

# Lintian, the judge of Debian packages, from pedantic up, on the whole upload (the source package
# and the binary ones): any tag that the overrides (debian/*lintian-overrides, each with its
# reason) do not cover fails the check.
changes="$work/first/zorva_${version}_$(dpkg --print-architecture).changes"
TMPDIR="$work" lintian --no-cfg --display-info --pedantic --display-experimental \
  --fail-on error,warning,info,pedantic "$changes" || fail "lintian"
echo "lintian on $(basename "$changes"): clean"

# Hardening. hardening-check reads four protections off the program itself. It cannot see the
# other three on this program: every call _FORTIFY_SOURCE could guard has sizes known at compile
# time (so none goes through a __*_chk function); the stack clash probes here are the loops for
# large fixed frames, not the probes of variable-sized ones that it looks for; and Debian 12's C
# start files (crti.o, Scrt1.o) have no IBT/SHSTK property, so the linker can give the program
# none. Those three are checked on every compile of the build that made the package instead.
report=$(hardening-check --nofortify --nocfprotection "$program") ||
  fail "hardening-check: $report"
report=$(tail -n +2 <<< "$report")
echo "hardening-check: $report"
for protection in "Position Independent Executable" "Stack protected" "Read-only relocations" \
  "Immediate binding"; do
  grep -qx " $protection: yes" <<< "$report" || fail "hardening-check: $protection"
done
[[ $(wc -l <<< "$report") -eq 7 ]] || fail "hardening-check reports other protections than seven"
flags=(-D_FORTIFY_SOURCE= -fstack-protector-strong -fstack-clash-protection)
[[ "$(dpkg --print-architecture)" == @(amd64|i386) ]] && flags+=(-fcf-protection)
compiles=$(grep '"command":' "$tree"/obj-*/compile_commands.json)
[[ -n "$compiles" ]] || fail "no compile command in $tree/obj-*"
for flag in "${flags[@]}"; do
  without=$(grep -c -v -e " $flag" <<< "$compiles" || true)
  [[ $without -eq 0 ]] || fail "$without compile commands without $flag"
done
echo "hardening: ok (${flags[*]} in all $(wc -l <<< "$compiles") compiles)"

# Reproducible: the source package unpacked in another folder (another path, of another length)
# and built again, minutes later, with another umask, time zone and locale, gives the same bytes.
# The time stamps come from the changelog (SOURCE_DATE_EPOCH), and no build path is in any file.
second="$work/second-build-elsewhere/zorva-$version"
mkdir "$(dirname "$second")"
dpkg-source --no-check -x "$work/first/zorva_$version.dsc" "$second" > /dev/null
(umask 0002 && TZ=Etc/GMT-14 LC_ALL=C package_build "$second" -b)
debs=$(cd "$work/first" && ls -- *.deb)
[[ "$debs" == "$(cd "$(dirname "$second")" && ls -- *.deb)" ]] ||
  fail "the two builds made other packages: $(ls "$(dirname "$second")")"
for package in $debs; do
  cmp "$work/first/$package" "$(dirname "$second")/$package" ||
    fail "$package differs between the two builds"
  mkdir "$work/contents-$package"
  dpkg-deb -x "$work/first/$package" "$work/contents-$package"
done
paths=$(find "$work"/contents-* -type f -exec strings -a {} + |
  grep -F -e "$work" -e "$source" -e "$build" || true)
[[ -z "$paths" ]] || fail "build paths in the packages: $paths"
echo "reproducible: two builds, $(xargs <<< "$debs") the same bytes, no build path in them"

# On CI, as root: the real package, played by two players who are not root.
if [[ $(id -u) -ne 0 || "${CI:-}" != "true" ]]; then
  echo "1 passed, 0 failed"
  exit 0
fi
dpkg -s zorva > /dev/null 2>&1 && fail "zorva is already installed here: the package check would replace it"
homes=$(mktemp -d)
chmod 755 "$homes"
users=()
cleanup() {
  for user in "${users[@]}"; do
    userdel "$user" 2> /dev/null || userdel -f "$user" 2> /dev/null || true
  done
  dpkg -s zorva > /dev/null 2>&1 && dpkg -r zorva > /dev/null 2>&1
  rm -rf "$work" "$homes"
}
trap cleanup EXIT

add_user() { # name: a player with a home of their own in $homes
  id "$1" > /dev/null 2>&1 && fail "user $1 exists already"
  useradd --home-dir "$homes/$1" --no-create-home --user-group --shell /bin/sh "$1"
  users+=("$1")
  mkdir -m 700 "$homes/$1" "$homes/$1/runtime"
  chown "$1:" "$homes/$1" "$homes/$1/runtime"
}

# Runs the installed game as a player in a fresh X server, and with a word adds it through Dico >
# Ajouter (F2). Everything waits by polling with a bound, never by a fixed delay.
cat > "$homes/drive.sh" << 'DRIVE'
#!/usr/bin/env bash
set -euo pipefail
umask 022 # the usual one, whatever this job runs with: the player's list is then 0644
word=${1:-}
list="$HOME/.local/share/zorva/dico.txt"
fail() { echo "FAILED: $*" >&2; exit 1; }
until_true() { # tenths of a second, command...: polls until the command succeeds
  local tries=$1
  shift
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
window() { xdotool search --onlyvisible --name "$1" 2> /dev/null | head -1; }
shown() { [[ -n "$(window "$1")" ]]; }
gone() { ! shown "$1"; }
holds_word() { grep -q ",${word^^}," "$list" 2> /dev/null; }

zorva > "$HOME/zorva.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2> /dev/null || true' EXIT
until_true 300 shown "LE JEU DU ZORVA v 2.00$" || fail "no main window: $(cat "$HOME/zorva.log")"
until_true 100 test -f "$list" || fail "no list of the player's own at $list"
if [[ -n "$word" ]]; then
  main=$(window "LE JEU DU ZORVA v 2.00$")
  xdotool windowfocus --sync "$main"
  xdotool key F2
  until_true 100 shown "^Ajout$" || fail "no Ajout dialog"
  dialog=$(window "^Ajout$")
  xdotool windowfocus --sync "$dialog"
  xdotool type --delay 40 "$word"
  xdotool key Return
  until_true 100 gone "^Ajout$" || fail "the Ajout dialog stayed open"
  until_true 100 holds_word || fail "$word not in $list: $(cat "$HOME/zorva.log")"
fi
kill "$pid"
wait "$pid" 2> /dev/null || true
DRIVE
chmod 755 "$homes/drive.sh"

play() { # user [word]
  # xvfb-run -a takes the first display number without a lock file from -n on: starting at a
  # number of our own keeps clear of servers that other jobs on this machine start meanwhile.
  # -noreset: the server must not restart when the last client leaves (an xdotool poll) while
  # the game is still connecting.
  timeout 120 runuser -u "$1" -- env -i HOME="$homes/$1" XDG_DATA_HOME= \
    XDG_RUNTIME_DIR="$homes/$1/runtime" PATH=/usr/games:/usr/bin:/bin LANG=C.UTF-8 QT_DEBUG_PLUGINS=1 \
    xvfb-run -a -n $((100 + RANDOM % 800)) -s "-noreset -screen 0 1280x1024x24" \
    "$homes/drive.sh" "${2:-}"
}

word=ornithorynque
add_user "zorvaci$$a"
add_user "zorvaci$$b"
first="$homes/zorvaci$$a/.local/share/zorva/dico.txt"
second="$homes/zorvaci$$b/.local/share/zorva/dico.txt"

dpkg -i "$deb" > /dev/null
[[ ! -e /usr/lib/zorva/dico.txt ]] || fail "the package put a list beside the program"
[[ "$(dpkg -S /usr/share/zorva/dico.txt)" == "zorva: /usr/share/zorva/dico.txt" ]] ||
  fail "the package does not own /usr/share/zorva/dico.txt"
[[ $(stat -c %a /usr/share/zorva/dico.txt) == 644 ]] || fail "/usr/share/zorva/dico.txt is not 0644"
play "zorvaci$$a" "$word" || fail "the first player could not add $word"
[[ "$(stat -c '%U %a' "$first")" == "zorvaci$$a 644" ]] || fail "first list: $(stat -c '%U %a' "$first")"
grep -q ",${word^^}," /usr/share/zorva/dico.txt && fail "the shipped list took the player's word"
echo "dpkg -i, a player who is not root adds $word to $first: ok"
# The Qt plugins that the game loaded (its window's platform first) come with packages that Depends
# names: the libraries that dpkg-shlibdeps cannot see are covered too.
plugins=$(sed -n 's/^qt\.core\.library: "\(\/.*\)" loaded library$/\1/p' \
  "$homes/zorvaci$$a/zorva.log")
grep -q /platforms/ <<< "$plugins" || fail "no platform plugin among the loaded ones: $plugins"
for plugin in $plugins; do
  owner=$(dpkg -S "$plugin" | sed 's/[:,].*//')
  grep -qx "$owner" <<< "$from_depends" || fail "$plugin comes from $owner, not named in Depends"
done
echo "the Qt plugins the game loads come with its Depends: ok ($(xargs -n 1 basename <<< "$plugins" |
  xargs))"

# The autopkgtest's tests (debian/tests), on the installed package as autopkgtest runs them.
for test in $(sed -n 's/^Tests: //p' "$tree/debian/tests/control" | tr ',' ' '); do
  (cd "$tree" && "debian/tests/$test") 2>&1 | sed 's/^/  /' || fail "autopkgtest $test"
done
echo "autopkgtest's tests on the installed package: ok"

dpkg -i "$deb" > /dev/null
grep -q ",${word^^}," "$first" || fail "$word lost by a reinstall"
echo "reinstall keeps the player's word: ok"

play "zorvaci$$b" || fail "the second player's game did not start"
cmp -s "$second" /usr/share/zorva/dico.txt || fail "the second player's list is not the shipped list"
grep -q ",${word^^}," "$second" && fail "the second player sees the first one's word"
echo "a second player has a list of their own, without $word: ok"

dpkg -r zorva > /dev/null
grep -q ",${word^^}," "$first" || fail "$word lost by the package's removal"
[[ ! -e /usr/share/zorva/dico.txt ]] || fail "dpkg -r left the shipped list"
echo "dpkg -r keeps the players' lists: ok"
echo "1 passed, 0 failed"
