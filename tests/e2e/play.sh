#!/usr/bin/env bash
# Plays zorva in a real X window: a won game by typing, a lost game to the red head, then adds
# and deletes words through the word-entry dialog and checks the file and the refusal boxes.
# Every step waits for the state it needs (a window, the focus, a pixel, the file) within a
# bound, and each game must end with status 0 and nothing from a sanitizer on its standard error.
# Usage: play.sh PATH_TO_ZORVA
set -euo pipefail

program=$(readlink -f "$1")
if [[ -z "${ZORVA_E2E_INNER:-}" ]]; then
  export ZORVA_E2E_INNER=1
  # -noreset: the server must not restart between two programs, when no client is connected.
  exec xvfb-run -a -s "-noreset -screen 0 1600x1200x24" "$0" "$program"
fi

work=$(mktemp -d)
pid=
# Only the game this script started is ever signalled, and only while it runs.
cleanup() {
  if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 1" INT TERM HUP

# The game's per-user places are temporary folders of this run.
mkdir -p "$work/home" "$work/data" "$work/config" "$work/cache" "$work/runtime"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
  XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime"

cp "$program" "$work/zorva"
printf ' 10,,ZORVA,,,,,,,,,\r\n' > "$work/dico.txt"

fail() {
  echo "FAILED: $*" >&2
  for log in "$work"/log*; do
    [[ -s "$log" ]] && { echo "--- $(basename "$log"):"; cat "$log"; } >&2
  done
  exit 1
}

# Runs a command until it succeeds, for at most ZORVA_E2E_WAIT seconds (10 by default).
poll() {
  local deadline=$((SECONDS + ${ZORVA_E2E_WAIT:-10}))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

visible_window() { # title pattern: prints the id of the first visible window whose title matches
  xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 | grep .
}
window_gone() { ! xdotool search --onlyvisible --name "$1" > /dev/null 2>&1; }
wait_window() { poll visible_window "$1" > /dev/null || return 1; visible_window "$1"; }

focused() { [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$1" ]]; }
# Hands the focus to a window, again until it holds: a window just mapped may refuse it.
take_focus() { xdotool windowfocus "$1" 2>/dev/null; focused "$1"; }

pixel() { # x y: the colour at that point of the screen, as r,g,b
  import -window root -crop "1x1+$1+$2" -depth 8 txt:- | tail -1 |
    sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1,\2,\3/'
}
pixel_is() { [[ "$(pixel "$1" "$2")" == "$3" ]]; }
wait_pixel() { # x y colour what
  poll pixel_is "$1" "$2" "$3" || fail "$4: the pixel at $1,$2 is $(pixel "$1" "$2"), not $3"
}
region_sum() { # x y w h: a checksum of that part of the screen
  import -window root -crop "$3x$4+$1+$2" -depth 8 rgb:- | md5sum
}
region_differs() { [[ "$(region_sum "$1" "$2" "$3" "$4")" != "$5" ]]; }

file_is() { [[ "$(cat "$work/dico.txt")" == "$1" ]]; }

# Dismisses the box with this title by pressing Enter on its OK button, once it has the focus.
dismiss() {
  local box
  box=$(wait_window "^$1\$") || fail "no box titled '$1'"
  poll take_focus "$box" || fail "box '$1' never got the focus"
  xdotool key Return
  poll window_gone "^$1\$" || fail "box '$1' did not go away"
}

# Waits for the game to end by itself and checks its status and its standard error.
game_ended() { ! kill -0 "$pid" 2>/dev/null; }
expect_clean_exit() { # log what
  poll game_ended || fail "$2: still running"
  local status=0
  wait "$pid" || status=$?
  pid=
  [[ $status -eq 0 ]] || fail "$2: the game exited with status $status"
  if grep -qE 'Sanitizer|runtime error:' "$1"; then
    fail "$2: a sanitizer reported on standard error"
  fi
}

# Started through a link from another folder: the list beside the real program is used.
mkdir "$work/bin"
ln -s ../zorva "$work/bin/zorva"
(cd / && exec "$work/bin/zorva") > "$work/log" 2>&1 &
pid=$!
main=$(wait_window "LE JEU DU ZORVA v 2.00") || fail "no main window"
poll take_focus "$main" || fail "the main window never got the focus"
eval "$(xdotool getwindowgeometry --shell "$main")"
# The client area is the bottom 209 pixels of the window; the menu bar is above it.
board_x=$X
board_y=$((Y + HEIGHT - 209))
echo "main window at $X,$Y size ${WIDTH}x$HEIGHT"

# The masked word's label: a new game always changes what it shows.
mask_area=("$((board_x + 8))" "$((board_y + 8))" 377 33)

start_game() {
  local before
  before=$(region_sum "${mask_area[@]}")
  xdotool mousemove $((board_x + 480)) $((board_y + 150)) click 3
  poll region_differs "${mask_area[@]}" "$before" || fail "no game started by the right button"
  poll take_focus "$main" || fail "the main window never got the focus back"
}

# A won game, played on the keyboard.
start_game
xdotool type --delay 60 "zorva"
dismiss "LE JEU DU ZORVA"
echo "won game: ok"

# A lost game: ten misses, and the head is red behind the loss box.
ground=($((board_x + 470)) $((board_y + 160)))
head=($((board_x + 464)) $((board_y + 50)))
right_leg=($((board_x + 480)) $((board_y + 116)))
start_game
xdotool type --delay 60 "bcdefghij"
wait_pixel "${right_leg[@]}" "128,64,0" "the ninth stroke"
wait_pixel "${ground[@]}" "128,64,0" "the first stroke"
pixel_is "${head[@]}" "224,224,224" || fail "head not grey after nine misses"
xdotool type --delay 60 "k"
wait_window "^LE JEU DU ZORVA$" > /dev/null || fail "no loss box"
wait_pixel "${head[@]}" "255,0,0" "the head at the tenth miss"
dismiss "LE JEU DU ZORVA"
echo "lost game: ok"

# Adding a word with F2: it lands in the first empty slot. No focus is given by hand and the
# pointer is away from every window: with no window manager to hand the focus back, the game
# itself takes it back when a box or the dialog closes, and the dialog takes it when shown.
add_or_delete() { # key word title
  xdotool mousemove 0 0
  poll focused "$main" || fail "the main window does not have the focus before $1"
  xdotool key "$1"
  local dialog
  dialog=$(wait_window "^$3\$") || fail "no dialog '$3'"
  poll focused "$dialog" || fail "dialog '$3' did not take the focus"
  xdotool type --delay 40 "$2"
  xdotool key Return
  poll window_gone "^$3\$" || fail "dialog '$3' still open"
}
add_or_delete F2 loup Ajout
poll file_is $' 10,LOUP,ZORVA,,,,,,,,,\r' || fail "file after adding: $(od -c "$work/dico.txt")"
echo "add: ok"

add_or_delete F2 loup Ajout
dismiss "HO, HO !"
echo "duplicate refused: ok"

add_or_delete F3 tigre Suppression
dismiss "HEM, HEM..."
echo "absent word reported: ok"

add_or_delete F3 zorva Suppression
poll file_is $' 10,LOUP,,,,,,,,,,\r' || fail "file after deleting: $(od -c "$work/dico.txt")"
echo "delete: ok"

# Quitting through the menu's access key ends the program, cleanly.
poll focused "$main" || fail "the main window does not have the focus before Alt+Q"
xdotool key alt+q
expect_clean_exit "$work/log" "Quitter"
echo "quit: ok"

# At scale 2 the window is twice the size and everything stands at doubled places.
QT_SCALE_FACTOR=2 "$work/zorva" > "$work/log2" 2>&1 &
pid=$!
main=$(wait_window "LE JEU DU ZORVA v 2.00") || fail "no main window at scale 2"
poll take_focus "$main" || fail "the main window at scale 2 never got the focus"
eval "$(xdotool getwindowgeometry --shell "$main")"
[[ $((HEIGHT - 418)) -gt 0 && $WIDTH -eq 1028 ]] || fail "window at scale 2 is ${WIDTH}x$HEIGHT"
board_x=$X
board_y=$((Y + HEIGHT - 418))
ground=($((board_x + 940)) $((board_y + 320)))
mask_area=("$((board_x + 16))" "$((board_y + 16))" 754 66)
before=$(region_sum "${mask_area[@]}")
xdotool mousemove $((board_x + 960)) $((board_y + 300)) click 3
poll region_differs "${mask_area[@]}" "$before" || fail "no game started at scale 2"
poll take_focus "$main" || fail "the main window at scale 2 never got the focus back"
# B is in no word of this list: the first stroke is drawn.
xdotool type --delay 60 "b"
wait_pixel "${ground[@]}" "128,64,0" "the ground stroke at its doubled place"
[[ $(pixel $((board_x + 940)) $((board_y + 314))) != "128,64,0" ]] || fail "ground stroke thicker than 8 pixels"
[[ $(pixel $((board_x + 40)) $((board_y + 40))) == "0,192,192" ]] || fail "word label not at its doubled place"
[[ $(pixel $((board_x + 84)) $((board_y + 148))) == "255,255,128" ]] || fail "letter A not at its doubled place"
import -window root "${ZORVA_E2E_SHOTS:-$work}/scale2.png"
xdotool key alt+q
expect_clean_exit "$work/log2" "Quitter at scale 2"
echo "scale 2: ok"
echo "1 passed, 0 failed"
