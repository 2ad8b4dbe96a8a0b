#!/usr/bin/env bash
# Plays zorva in a real X window: a won game by typing, a lost game to the red head, then adds
# and deletes words through the word-entry dialog and checks the file and the refusal boxes.
# Usage: play.sh PATH_TO_ZORVA
set -euo pipefail

program=$(readlink -f "$1")
if [[ -z "${ZORVA_E2E_INNER:-}" ]]; then
  export ZORVA_E2E_INNER=1
  # -noreset: the server must not restart between two programs, when no client is connected.
  exec xvfb-run -a -s "-noreset -screen 0 1600x1200x24" "$0" "$program"
fi

work=$(mktemp -d)
trap 'kill "${pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$program" "$work/zorva"
printf ' 10,,ZORVA,,,,,,,,,\r\n' > "$work/dico.txt"

fail() { echo "FAILED: $*" >&2; exit 1; }

# Waits for a visible window whose title matches, and prints its id.
wait_window() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [[ -n "$id" ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

wait_gone() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

pixel() { # x y: the colour at that point of the screen, as r,g,b
  import -window root -crop "1x1+$1+$2" -depth 8 txt:- | tail -1 | sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1,\2,\3/'
}

# Dismisses the box with this title by pressing Enter on its OK button.
dismiss() {
  local box
  box=$(wait_window "^$1\$") || fail "no box titled '$1'"
  xdotool windowfocus "$box"
  sleep 0.2
  xdotool key Return
  wait_gone "^$1\$" || fail "box '$1' did not go away"
}

# Started through a link from another folder: the list beside the real program is used.
mkdir "$work/bin"
ln -s ../zorva "$work/bin/zorva"
(cd / && exec "$work/bin/zorva") > "$work/log" 2>&1 &
pid=$!
main=$(wait_window "LE JEU DU ZORVA v 2.00") || fail "no main window"
xdotool windowfocus "$main"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$main")"
# The client area is the bottom 209 pixels of the window; the menu bar is above it.
board_x=$X
board_y=$((Y + HEIGHT - 209))
echo "main window at $X,$Y size ${WIDTH}x$HEIGHT"

start_game() {
  xdotool mousemove $((board_x + 480)) $((board_y + 150)) click 3
  sleep 0.3
  xdotool windowfocus "$main"
  sleep 0.2
}

# A won game, played on the keyboard.
start_game
xdotool type --delay 60 "zorva"
dismiss "LE JEU DU ZORVA"
echo "won game: ok"

# A lost game: ten misses, and the head is red behind the loss box.
start_game
xdotool type --delay 60 "bcdefghij"
[[ $(pixel $((board_x + 464)) $((board_y + 50))) == "224,224,224" ]] || fail "head not grey before the tenth miss"
[[ $(pixel $((board_x + 470)) $((board_y + 160))) == "128,64,0" ]] || fail "ground stroke not drawn"
xdotool type --delay 60 "k"
wait_window "^LE JEU DU ZORVA$" >/dev/null || fail "no loss box"
sleep 0.3
head=$(pixel $((board_x + 464)) $((board_y + 50)))
[[ "$head" == "255,0,0" ]] || fail "head is $head, not red"
dismiss "LE JEU DU ZORVA"
echo "lost game: ok"

# Adding a word with F2: it lands in the first empty slot. No focus is given by hand and the
# pointer is away from every window: with no window manager to hand the focus back, the game
# itself takes it back when a box or the dialog closes, and the dialog takes it when shown.
add_or_delete() { # key word title
  xdotool mousemove 0 0
  sleep 0.2
  xdotool key "$1"
  local dialog
  dialog=$(wait_window "^$3\$") || fail "no dialog '$3'"
  sleep 0.2
  xdotool type --delay 40 "$2"
  xdotool key Return
  wait_gone "^$3\$" || fail "dialog '$3' still open"
  sleep 0.2
}
add_or_delete F2 loup Ajout
[[ "$(cat "$work/dico.txt")" == $' 10,LOUP,ZORVA,,,,,,,,,\r' ]] || fail "file after adding: $(od -c "$work/dico.txt")"
echo "add: ok"

add_or_delete F2 loup Ajout
dismiss "HO, HO !"
echo "duplicate refused: ok"

add_or_delete F3 tigre Suppression
dismiss "HEM, HEM..."
echo "absent word reported: ok"

add_or_delete F3 zorva Suppression
[[ "$(cat "$work/dico.txt")" == $' 10,LOUP,,,,,,,,,,\r' ]] || fail "file after deleting: $(od -c "$work/dico.txt")"
echo "delete: ok"

# Quitting through the menu's access key ends the program.
xdotool key alt+q
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "still running after Quitter"
echo "quit: ok"

# At scale 2 the window is twice the size and everything stands at doubled places.
QT_SCALE_FACTOR=2 "$work/zorva" > "$work/log2" 2>&1 &
pid=$!
main=$(wait_window "LE JEU DU ZORVA v 2.00") || fail "no main window at scale 2"
xdotool windowfocus "$main"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$main")"
[[ $((HEIGHT - 418)) -gt 0 && $WIDTH -eq 1028 ]] || fail "window at scale 2 is ${WIDTH}x$HEIGHT"
board_x=$X
board_y=$((Y + HEIGHT - 418))
xdotool mousemove $((board_x + 960)) $((board_y + 300)) click 3
sleep 0.3
xdotool windowfocus "$main"
xdotool type --delay 60 "b"
sleep 0.3
[[ $(pixel $((board_x + 940)) $((board_y + 320))) == "128,64,0" ]] || fail "ground stroke not at its doubled place"
[[ $(pixel $((board_x + 940)) $((board_y + 314))) != "128,64,0" ]] || fail "ground stroke thicker than 8 pixels"
[[ $(pixel $((board_x + 40)) $((board_y + 40))) == "0,192,192" ]] || fail "word label not at its doubled place"
[[ $(pixel $((board_x + 84)) $((board_y + 148))) == "255,255,128" ]] || fail "letter A not at its doubled place"
import -window root "${ZORVA_E2E_SHOTS:-$work}/scale2.png"
kill "$pid"
echo "scale 2: ok"
echo "1 passed, 0 failed"
