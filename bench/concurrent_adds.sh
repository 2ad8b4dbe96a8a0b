#!/bin/bash
# Writers of one list on one machine, with the real program: thirty `zorva --add` at once against
# thirty in a row, alternated RUNS times (wall time, median), then a hundred at once. After each
# batch, every word told added must be in the list, every word told failed must not, and the list
# must not have lost a word.
# Usage: bench/concurrent_adds.sh PATH/TO/zorva [RUNS [HUNDRED_RUNS]]
set -euo pipefail
zorva=$1
runs=${2:-5}
hundreds=${3:-$runs}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
list=$dir/dico.txt

# A class list of twenty thousand words.
awk 'BEGIN { for (l = 1; l <= 2000; l++) { printf " %d", l * 10;
  for (s = 0; s < 10; s++) { w = ""; n = l * 10 + s;
    while (n > 0) { w = w sprintf("%c", 65 + n % 26); n = int(n / 26) } printf ",M%s", w }
  printf ",\r\n" } }' >"$list"

# A word of letters only for a batch and a writer.
word() {
  local n=$(($1 * 1000 + $2)) w=""
  while ((n > 0)); do
    w+=$(printf "\\x$(printf %x $((97 + n % 26)))")
    n=$((n / 26))
  done
  echo "zz$w"
}

# Adds writer I's word of batch B; its exit status and standard error go to files.
add() {
  local rc=0
  "$zorva" --dico "$list" --add "$(word "$1" "$2")" 2>"$dir/err.$2" || rc=$?
  echo $rc >"$dir/rc.$2"
}

count() { "$zorva" --dico "$list" --list | wc -l; }

# Runs N writers of batch B, at once or in a row; prints the seconds taken, then checks them.
batch() {
  local mode=$1 n=$2 b=$3 before start end i
  before=$(count)
  start=$(date +%s.%N)
  for ((i = 0; i < n; i++)); do
    if [[ $mode == once ]]; then
      add "$b" "$i" &
    else
      add "$b" "$i"
    fi
  done
  wait
  end=$(date +%s.%N)
  local added=0 busy=0 failed=0 wrong=0
  for ((i = 0; i < n; i++)); do
    local w rc
    w=$(word "$b" "$i" | tr a-z A-Z)
    rc=$(cat "$dir/rc.$i")
    if [[ $rc == 0 ]]; then
      added=$((added + 1))
      grep -q ",$w," "$list" || wrong=$((wrong + 1))
    else
      if grep -q "occupé" "$dir/err.$i"; then busy=$((busy + 1)); else failed=$((failed + 1)); fi
      ! grep -q ",$w," "$list" || wrong=$((wrong + 1))
    fi
  done
  local after
  after=$(count)
  echo "$(echo "$end - $start" | bc) $added $busy $failed $wrong $((after - before))"
}

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

b=0
for ((r = 0; r < runs; r++)); do
  b=$((b + 1)); batch once 30 $b >>"$dir/once"
  b=$((b + 1)); batch row 30 $b >>"$dir/row"
done
echo "thirty at once: median $(cut -d' ' -f1 "$dir/once" | median) s over $runs runs"
echo "thirty in a row: median $(cut -d' ' -f1 "$dir/row" | median) s over $runs runs"
echo "per batch (seconds added busy failed told-wrong words-gained):"
paste -d'|' "$dir/once" "$dir/row"
for ((r = 0; r < hundreds; r++)); do
  b=$((b + 1)); batch once 100 $b >>"$dir/hundred"
done
echo "a hundred at once (seconds added busy failed told-wrong words-gained):"
cat "$dir/hundred"
