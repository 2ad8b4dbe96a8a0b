#!/usr/bin/env bash
# The command line of the real program, with no display at all: a teacher's session (import,
# check, list), then two processes adding words to one 5 MB list at the same time, none lost.
# Usage: real_program.sh PATH_TO_ZORVA
set -euo pipefail
zorva=$(readlink -f "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/zorva-cli-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
export HOME="$work/home" XDG_DATA_HOME="$work/data"
unset DISPLAY WAYLAND_DISPLAY
unset QT_QPA_PLATFORM

list="$work/classe.txt"
printf 'éléphant\ncœur\nlion\n' > "$work/mots.txt"
"$zorva" --dico "$list" --import "$work/mots.txt" || fail "import exited $?"
out=$("$zorva" --dico "$list" --check) || fail "check exited $?: $out"
[[ "$out" == "Liste vérifiée : $list"$'\n'"3 mots peuvent être tirés." ]] || fail "check said: $out"
[[ "$("$zorva" --dico "$list" --list)" == $'ELEPHANT\nCOEUR\nLION' ]] || fail "list"
status=0
err=$("$zorva" --dico "$list" --add lion 2>&1) || status=$?
[[ $status -eq 1 && "$err" == "zorva: Mot : LION — Ce mot existe déjà." ]] ||
  fail "a present word: status $status, $err"
status=0
err=$("$zorva" --dico "$list" 2>&1) || status=$?
[[ $status -eq 2 && "$err" == "zorva: aucun écran où ouvrir la fenêtre du jeu"* ]] ||
  fail "playing without a display: status $status, $err"
if [[ -w /dev/full ]]; then
  status=0
  "$zorva" --dico "$list" --list > /dev/full 2> /dev/null || status=$?
  [[ $status -eq 2 ]] || fail "a list written to a full disk exited $status"
fi
echo "a teacher's session without a display: ok"

# 5 MB of full block lines, then two writers adding 12 words each at once.
big="$work/big.txt"
awk 'BEGIN { for (i = 1; i <= 70000; i++) {
  printf " %d,", i * 10
  for (s = 0; s < 10; s++) { n = i * 10 + s; w = "";
    while (n > 0) { w = w sprintf("%c", 65 + n % 26); n = int(n / 26) } printf "Q%s,", w }
  printf "\r\n" } }' > "$big"
[[ $(stat -c %s "$big") -gt 5000000 ]] || fail "the big list is too small"
letters=({a..l})
writer() {
  for letter in "${letters[@]}"; do
    "$zorva" --dico "$big" --add "z$1$letter" > /dev/null ||
      { echo "writer $1: add z$1$letter exited $?" >&2; return 1; }
  done
}
writer a & a=$!
writer b & b=$!
wait $a || fail "writer a"
wait $b || fail "writer b"
for who in a b; do
  for letter in "${letters[@]}"; do
    word="Z${who^^}${letter^^}"
    [[ $(grep -o ",$word," "$big" | wc -l) -eq 1 ]] || fail "$word is not there exactly once"
  done
done
echo "two writers at once, 24 words, none lost: ok"
echo "2 passed, 0 failed"
