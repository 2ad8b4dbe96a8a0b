#!/usr/bin/env bash
# The rooms of the sources keep to their floors: the display operations include nothing of ours,
# the word list and the game know no window, no command line and no Qt, the word list knows no
# game, and the command line and the window models know no Qt.
# Usage: layering.sh SOURCE_DIR
set -euo pipefail
src="$1/src"
status=0
forbid() { # forbid FOLDER PATTERN WHY
  local hits
  hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($2)" "$src/$1" || true)
  if [[ -n "$hits" ]]; then
    echo "src/$1 $3:"$'\n'"$hits" >&2
    status=1
  fi
}
forbid display 'ui/|app/|cli/|game/|wordlist/|Q' "includes something of ours or Qt"
forbid wordlist 'ui/|app/|cli/|game/|Q' "reaches above the word list"
forbid game 'ui/|app/|cli/|Q' "reaches above the game"
forbid cli 'ui/|app/|Q' "reaches the window or Qt"
grep -rlE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$src/ui" --include='*.h' --include='*.cpp' |
  grep -v "^$src/ui/qt/" && { echo "window models include Qt" >&2; status=1; }
[[ $status -eq 0 ]] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $status
